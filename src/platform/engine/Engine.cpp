/*
 * Returns the engine's process-wide state to its starting values, one subsystem after another.
 * Objects go first, so that whatever their destruction sets off still finds scenes, hooks and
 * settings in place. The tables and settings are cleared afterwards, which also wipes what those
 * notifications changed in them.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/KeptObjects.h"
#include "platform/engine/Material.h"
#include "platform/engine/Messages.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/Screen.h"
#include "platform/engine/detail/World.h"

namespace citadel::engine {

void ResetEngine() {
    Tasks::Clear();
    auto& world = EngineWorld::Get();
    // Roots first: each takes its children with it.
    for (const auto& o : EngineWorld::Snapshot())
        if (!o->IsDying() && !o->transform()->parent()) Object::DestroyNow(o.get());
    // A fresh snapshot catches what the first sweep left, such as objects created while others
    // were being destroyed.
    for (const auto& o : EngineWorld::Snapshot()) Object::DestroyNow(o.get());
    detail::ClearDeferredDestroys();
    // Cleared a second time because destroying objects can start new tasks.
    Tasks::Clear();
    KeptObjects::Clear();
    world.objects.clear();
    world.activeScene = kFirstSceneHandle;
    world.activeSceneName.clear();
    // Numbering restarts just past the kept scene's handle, so the next new scene does not share
    // it.
    world.nextSceneHandle = kKeptSceneHandle + 1;
    world.builders.clear();
    world.pendingLoad.reset();
    world.asyncLoads.clear();
    world.sceneLoaded.clear();
    FrameDriver::ClearFrameHooks();
    FrameDriver::SetBackgroundWaitCap(FrameDriver::kDefaultBackgroundWaitCap);
    BackgroundWork::Reset();
    Time::Reset();
    Application::Reset();
    LayerMask::ResetLayerNames();
    Resources::SetRoot({});
    Screen::SetSleepMode(SleepMode::SystemDefault);
    // The size, the tier above and the light count below repeat the initial values in Display.cpp;
    // change them together.
    Screen::SetResolution(1280, 720);
    Graphics::SetActiveTier(GraphicsTier::Tier3);
    Camera::ClearRenders();
    Messages::Clear();
    SceneLighting::Reset();
    Graphics::SetPixelLightCount(4);
    Camera::ClearHooks();
    Immediate::Reset();
    RenderTarget::SetActive(nullptr);
    RenderTarget::ResetFormats();
    RenderTargetPool::ClearPool();
    ShaderCatalog::Clear();
}

}  // namespace citadel::engine
