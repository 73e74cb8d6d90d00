/*
 * Gives Lua access to sprite atlases: a script decodes one from bytes or finds one by name, then
 * asks it for sprites. Sprite records reach Lua through UISpriteData, whose fields are bound
 * read-only. Failure takes two forms here, as a bad decode raises a script error while an unknown
 * sprite name gives an empty result.
 */
#include "platform/engine/PixelTexture.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIAtlas(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<UISpriteData>("UISpriteData")
        .ReadOnlyField("name", &UISpriteData::name)
        .ReadOnlyField("x", &UISpriteData::x)
        .ReadOnlyField("y", &UISpriteData::y)
        .ReadOnlyField("width", &UISpriteData::width)
        .ReadOnlyField("height", &UISpriteData::height)
        .ReadOnlyField("borderLeft", &UISpriteData::borderLeft)
        .ReadOnlyField("borderBottom", &UISpriteData::borderBottom)
        .ReadOnlyField("borderRight", &UISpriteData::borderRight)
        .ReadOnlyField("borderTop", &UISpriteData::borderTop)
        .ReadOnlyField("paddingLeft", &UISpriteData::paddingLeft)
        .ReadOnlyField("paddingBottom", &UISpriteData::paddingBottom)
        .ReadOnlyField("paddingRight", &UISpriteData::paddingRight)
        .ReadOnlyField("paddingTop", &UISpriteData::paddingTop);
    Namespace(state, "")
        .Class<UIAtlas>("UIAtlas")
        .Function("Decode", [](std::string_view bytes, std::string name) {
            // Decode reports failure through a null result and puts the reason in this string.
            std::string error;
            auto atlas = UIAtlas::Decode(bytes, std::move(name), &error);
            // The prefix tells the script which call failed: a reason of "bad size" is raised as
            // "UIAtlas.Decode: bad size".
            if (!atlas) throw ScriptError("UIAtlas.Decode: " + error);
            return atlas;
        })
        .Function("Find", [](std::string_view name) { return UIAtlas::Find(name); })
        .Property("name", [](const UIAtlas& self) { return self.name(); })
        .Property("texture", [](const UIAtlas& self) { return self.texture().get(); })
        .Method("GetListOfSprites", &UIAtlas::GetListOfSprites)
        .Method("GetSprite", [](const UIAtlas& self, std::string_view name) {
            const UISpriteData* s = self.GetSprite(name);
            // The record is copied out of the atlas, so the script's value does not point into
            // atlas storage. A null lookup becomes nullopt.
            return s ? std::optional<UISpriteData>(*s) : std::nullopt;
        });
}

}  // namespace citadel::uikit
