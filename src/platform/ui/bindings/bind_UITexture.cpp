/*
 * Exposes UITexture to Lua on top of UIWidget. Scripts see the texture as a raw pointer, and the
 * setter turns it back into a shared one before the widget gets it.
 */
#include "platform/engine/Texture.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UITexture(lua::LuaState& state) {
    using namespace citadel::lua;
    // A texture from a script must already be owned by a shared_ptr, or shared_from_this throws.
    Namespace(state, "")
        .Class<UITexture, UIWidget>("UITexture")
        .Property("mainTexture", [](const UITexture& self) { return self.mainTexture().get(); },
                  [](UITexture& self, engine::Texture* texture) {
                      // Engine objects are held by the engine; the widget
                      // shares that ownership.
                      self.SetMainTexture(texture ? std::static_pointer_cast<engine::Texture>(texture->shared_from_this())
                                                  : nullptr);
                  })
        .Property("uvRect", &UITexture::uvRect, &UITexture::SetUVRect);
}

}  // namespace citadel::uikit
