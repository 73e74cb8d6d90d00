/*
 * Exposes the static scene state of GameFramework::SceneCite to Lua: cameras, layers, masks,
 * lights and the touch lock, along with the functions that change them. Values are registered
 * either as fields bound to the variable's address or as properties that run a getter on the C++
 * side. No constructor is registered, so scripts share one set of state.
 */
#include "assets/SceneCite.h"
#include "assets/detail/Bindings.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIInputHandler.h"

namespace citadel::assets {

void Bind_SceneCite(lua::LuaState& state) {
    using GameFramework::SceneCite;
    using engine::Camera;
    // The camera and layer getters are registered under two names each, with and without the
    // underscore, and both names reach the same accessor. disableTouch is the one property here
    // given a setter; the others have a getter alone. GetScreenWH is a property too, in spite of
    // its verb, so turning it into a function would change how scripts have to use it.
    lua::Namespace(state, "GameFramework")
        .Class<SceneCite>("SceneCite")
        .StaticProperty("_mainCamera", &SceneCite::mainCamera)
        .StaticProperty("mainCamera", &SceneCite::mainCamera)
        .StaticProperty("_uiCamera2D", &SceneCite::uiCamera2D)
        .StaticProperty("uiCamera2D", &SceneCite::uiCamera2D)
        .StaticProperty("_uiLayer2D", &SceneCite::uiLayer2D)
        .StaticProperty("uiLayer2D", &SceneCite::uiLayer2D)
        .StaticProperty("uiCameraMask", [] { return SceneCite::uiCameraMask; })
        .StaticProperty("mainMask", [] { return SceneCite::mainMask; })
        .StaticField("uiLight", &SceneCite::uiLight)
        .StaticField("sceneLight", &SceneCite::sceneLight)
        .StaticField("_ambientLightCount", &SceneCite::_ambientLightCount)
        .StaticProperty("_disableTimes", [] { return SceneCite::_disableTimes; })
        .StaticProperty("_eventSystem", &SceneCite::_eventSystem)
        .Function("Init", &SceneCite::Init)
        .StaticProperty("GetScreenWH", &SceneCite::GetScreenWH)
        .Function("InitPostProcess", [](Camera* camera, std::shared_ptr<bundle::Asset> postResource, int layer) {
            // The lambda owns its by-value shared_ptr, so moving it on avoids a second reference
            // count change.
            SceneCite::InitPostProcess(camera, std::move(postResource), layer);
        })
        .Function("ClearCamera", &SceneCite::ClearCamera)
        .Function("RevertCamera", &SceneCite::RevertCamera)
        .Function("ChangeAmbientLight", &SceneCite::ChangeAmbientLight)
        .Function("ReverAmbientLight", &SceneCite::ReverAmbientLight)
        .Function("UpdateSceneAmbientLight", &SceneCite::UpdateSceneAmbientLight)
        .StaticProperty("disableTouch", &SceneCite::disableTouch, &SceneCite::SetDisableTouch)
        .Function("ResetDisableTouch", &SceneCite::ResetDisableTouch)
        .Function("EnableCameraOpreate", &SceneCite::EnableCameraOpreate)
        .Function("SetJesture", &SceneCite::SetJesture)
        .Function("CameraResetDefault", &SceneCite::CameraResetDefault);
}

}  // namespace citadel::assets
