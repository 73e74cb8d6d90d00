/*
 * Exposes UISprite to Lua as a subclass of UIWidget. A script can choose the atlas either as an
 * object or by name, then pick the sprite inside it by spriteName.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UISprite(lua::LuaState& state) {
    using namespace citadel::lua;
    // The atlas setter takes a shared pointer and moves it into SetAtlas, passing its share of
    // ownership along.
    Namespace(state, "")
        .Class<UISprite, UIWidget>("UISprite")
        .Enum<UISprite::Type>("Type", {{"Simple", UISprite::Type::Simple}, {"Sliced", UISprite::Type::Sliced}})
        .Property("atlas", [](const UISprite& self) { return self.atlas(); },
                  [](UISprite& self, std::shared_ptr<UIAtlas> atlas) { self.SetAtlas(std::move(atlas)); })
        .Property("atlasName", [](const UISprite& self) { return self.atlasName(); },
                  [](UISprite& self, std::string name) { self.SetAtlasName(std::move(name)); })
        .Property("spriteName", [](const UISprite& self) { return self.spriteName(); },
                  [](UISprite& self, std::string name) { self.SetSpriteName(std::move(name)); })
        .Property("type", &UISprite::type, &UISprite::SetType)
        .Method("GetAtlasSprite", [](const UISprite& self) {
            const UISpriteData* s = self.GetAtlasSprite();
            // Copies the record, so the script does not hold a pointer into the atlas. No matching
            // sprite gives an empty result.
            return s ? std::optional<UISpriteData>(*s) : std::nullopt;
        });
}

}  // namespace citadel::uikit
