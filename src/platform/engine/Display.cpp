/*
 * Holds the screen, lighting and graphics settings as process-wide variables behind getters and
 * setters. Setters only store the value, after a range check where one is needed, so a change is
 * seen at the next read. No lock guards them. The starting values are the ones ResetEngine puts
 * back.
 */
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/Screen.h"

namespace citadel::engine {
namespace {

SleepMode g_sleepMode = SleepMode::SystemDefault;
GraphicsTier g_activeTier = GraphicsTier::Tier3;
int g_screenWidth = 1280;
int g_screenHeight = 720;
Color g_ambientLight = SceneLighting::kDefaultAmbient;
std::shared_ptr<Material> g_skyMaterial;
FogSettings g_fog;
int g_pixelLightCount = 4;

}  // namespace

SleepMode Screen::sleepMode() { return g_sleepMode; }
void Screen::SetSleepMode(SleepMode mode) { g_sleepMode = mode; }

int Screen::width() { return g_screenWidth; }
int Screen::height() { return g_screenHeight; }

void Screen::SetResolution(int width, int height) {
    // One bad side rejects the whole size: (1920, 0) leaves both former sides in place.
    if (width <= 0 || height <= 0) return;
    g_screenWidth = width;
    g_screenHeight = height;
}

Color SceneLighting::ambientLight() { return g_ambientLight; }
void SceneLighting::SetAmbientLight(Color color) { g_ambientLight = color; }
std::shared_ptr<Material> SceneLighting::skyMaterial() { return g_skyMaterial; }
void SceneLighting::SetSkyMaterial(std::shared_ptr<Material> material) { g_skyMaterial = std::move(material); }
// The reference is to the live setting, so a caller that holds it sees later SetFog and Reset
// calls.
const FogSettings& SceneLighting::fog() { return g_fog; }
void SceneLighting::SetFog(const FogSettings& fog) { g_fog = fog; }

void SceneLighting::Reset() {
    g_ambientLight = kDefaultAmbient;
    g_skyMaterial.reset();
    g_fog = FogSettings{};
}

GraphicsTier Graphics::activeTier() { return g_activeTier; }
void Graphics::SetActiveTier(GraphicsTier tier) { g_activeTier = tier; }
int Graphics::pixelLightCount() { return g_pixelLightCount; }
void Graphics::SetPixelLightCount(int count) { g_pixelLightCount = count < 0 ? 0 : count; }

}  // namespace citadel::engine
