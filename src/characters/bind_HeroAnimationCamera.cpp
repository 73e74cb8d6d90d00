// HeroAnimationCamera for scripts: the class-wide settings, the per-showcase
// fields and the two operations.
#include <map>

#include "characters/HeroAnimationCamera.h"
#include "characters/detail/Bindings.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

// Static entries are shared by every showcase, while fields and properties belong to one. HDR and
// useHDR are therefore two separate switches, and writing one leaves the other as it was.
void Bind_HeroAnimationCamera(lua::LuaState& state) {
    using namespace citadel::lua;
    using H = ::HeroAnimationCamera;
    using citadel::engine::Component;
    using citadel::engine::RenderTarget;
    using citadel::engine::TargetFormat;
    // Plain values are bound by address, while the format, the handles and the shared pointers
    // pass through small functions. Setting _postResource or _renderTexture moves a shared pointer
    // in, so the class or the showcase then keeps the object alive. Setting _renderTexture
    // replaces only that pointer: it neither changes the camera's target nor touches the pooled
    // target that the showcase tracks separately.
    Namespace(state, "")
        .Class<H, Component>("HeroAnimationCamera")
        .StaticField("useLightRenderPath", &H::useLightRenderPath)
        .StaticField("antiAliasing", &H::antiAliasing)
        .StaticField("filterMode", &H::filterMode)
        .StaticField("depth", &H::depth)
        .StaticField("textureScale", &H::textureScale)
        .StaticField("uiTextureScale", &H::uiTextureScale)
        .StaticField("AutoPostion", &H::AutoPostion)
        .StaticField("antialiasingLevel", &H::antialiasingLevel)
        .StaticField("fieldOfViewScale", &H::fieldOfViewScale)
        .StaticField("index", &H::index)
        .StaticField("stackIndex", &H::stackIndex)
        .StaticProperty(
            "renderTextureFormat", [] { return H::renderTextureFormat; },
            [](TargetFormat format) { H::renderTextureFormat = format; })
        .StaticProperty(
            "_postResource", [] { return H::_postResource; },
            [](std::shared_ptr<bundle::Asset> resource) { H::_postResource = std::move(resource); })
        .StaticField("frameSpeed", &H::frameSpeed)
        .StaticField("HDR", &H::HDR)
        .Function("InitPostResources", &H::InitPostResources)
        .Method("SetRoleOffsetPos", &H::SetRoleOffsetPos)
        .Property("heroCamera", HandleGetter(&H::heroCamera), HandleSetter(&H::heroCamera))
        .Property("texture", HandleGetter(&H::texture), HandleSetter(&H::texture))
        .Field("autoCameraPos", &H::autoCameraPos)
        .Field("isShowSkyBox", &H::isShowSkyBox)
        .Property("PointTransform", HandleGetter(&H::PointTransform), HandleSetter(&H::PointTransform))
        .Field("rotateTime", &H::rotateTime)
        .Field("speed", &H::speed)
        .Property(
            "_renderTexture", [](const H& self) { return self._renderTexture; },
            [](H& self, std::shared_ptr<RenderTarget> target) { self._renderTexture = std::move(target); })
        .Field("useHDR", &H::useHDR)
        .Field("texScale", &H::texScale)
        .Field("renderRate", &H::renderRate)
        .Property("_rolePosDic", [](const H& self) {
            // Scripts get a fresh copy with the instance ids converted to 32-bit integer keys.
            // Changing that copy does not alter the showcase's own map, and there is no setter to
            // hand it back. Reading the property in a loop builds the whole map each time, so a
            // script should keep the result.
            return std::map<std::int32_t, citadel::engine::Vector3>(self._rolePosDic.begin(), self._rolePosDic.end());
        });
}

}  // namespace citadel::characters::detail
