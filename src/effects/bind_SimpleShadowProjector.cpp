/*
 * Exposes the shadow projector's settings, working state and methods to Lua. Plain values are
 * bound directly as fields, while trfTarget needs a getter and a setter because it is stored as a
 * handle but handed to scripts as a Transform pointer. The projector, camera, material and texture
 * have getters only, so scripts can use these objects but not replace them.
 */
#include "effects/SimpleShadowProjector.h"
#include "effects/detail/Bindings.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"

namespace citadel::effects {

void Bind_SimpleShadowProjector(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = SimpleShadowProjector;
    // _shadowRT, GetShadowRT and GetRenderTexture all give the same render target. UpdateAngle can
    // be called but has an empty body, so writing projectorAngle and calling it changes nothing.
    Namespace(state, "")
        .Class<T, engine::Component>("SimpleShadowProjector")
        .Field("projectorWidth", &T::projectorWidth)
        .Field("projectorHeight", &T::projectorHeight)
        .Property("trfTarget", [](const T& self) { return self.trfTarget.Get(); },
                  [](T& self, engine::Transform* target) { self.trfTarget = engine::Handle<engine::Transform>(target); })
        .Field("projectorAngle", &T::projectorAngle)
        .Field("offsetPos", &T::offsetPos)
        .Field("_color", &T::_color)
        .Field("orthographicSize", &T::orthographicSize)
        .Field("fieldOfView", &T::fieldOfView)
        .Field("_count", &T::_count)
        .Field("_lastPos", &T::_lastPos)
        .Property("_trf", [](const T& self) { return self.transform(); })
        .Property("_projector", [](const T& self) { return self._projector(); })
        .Property("_pjMaterial", [](const T& self) { return self._pjMaterial(); })
        .Property("_pjCamera", [](const T& self) { return self._pjCamera(); })
        .Property("_shadowRT", [](const T& self) { return self.GetShadowRT(); })
        .Method("SetCullingMask", &T::SetCullingMask)
        .Method("SetFieldView", &T::SetFieldView)
        .Method("SetOrthographicSize", &T::SetOrthographicSize)
        .Method("GetShadowRT", &T::GetShadowRT)
        .Method("GetRenderTexture", &T::GetRenderTexture)
        .Method("UpdateAngle", &T::UpdateAngle)
        .Method("UpdatePos", &T::UpdatePos);
}

}  // namespace citadel::effects
