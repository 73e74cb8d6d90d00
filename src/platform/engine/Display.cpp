#include "platform/engine/Graphics.h"
#include "platform/engine/Screen.h"

namespace citadel::engine {
namespace {

SleepTimeout g_sleepTimeout = SleepTimeout::SystemSetting;
GraphicsTier g_activeTier = GraphicsTier::Tier3;

}  // namespace

SleepTimeout Screen::sleepTimeout() { return g_sleepTimeout; }
void Screen::SetSleepTimeout(SleepTimeout timeout) { g_sleepTimeout = timeout; }

GraphicsTier Graphics::activeTier() { return g_activeTier; }
void Graphics::SetActiveTier(GraphicsTier tier) { g_activeTier = tier; }

}  // namespace citadel::engine
