/*
 * Lets Lua create, read and paint pixel textures. New and FromPng both pass the finished texture
 * through KeptObjects::Keep, and the script receives what Keep returns. Scripts work in Color,
 * while the texture is written through ColorBytes, so the pixel wrappers convert in both
 * directions. Painting does not call Apply here; a script does that itself after its edits.
 */
#include "platform/engine/KeptObjects.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_PixelTexture(lua::LuaState& state) {
    using namespace citadel::lua;
    // Textures made here are held by the engine until destroyed.
    Namespace(state, "")
        .Class<PixelTexture, Texture>("PixelTexture")
        .Function("New", [](int width, int height, bool withMips) {
            return KeptObjects::Keep(std::make_shared<PixelTexture>(width, height, withMips));
        })
        .Function("New", [](int width, int height) {
            // Leaves withMips out so that the PixelTexture constructor supplies its own default.
            return KeptObjects::Keep(std::make_shared<PixelTexture>(width, height));
        })
        .Function("FromPng", [](std::string_view bytes) {
            std::string error;
            auto texture = PixelTexture::FromPng(bytes, &error);
            // A failed decode gives a null pointer and leaves its reason in error. Throwing here
            // keeps the null from reaching Keep and passes the reason on to the script.
            if (!texture) throw ScriptError(error);
            return KeptObjects::Keep(std::move(texture));
        })
        .Property("mipCount", &PixelTexture::mipCount)
        .Method("LevelWidth", &PixelTexture::LevelWidth)
        .Method("LevelHeight", &PixelTexture::LevelHeight)
        .Method("GetPixel", [](const PixelTexture& self, int x, int y, int level) {
            return static_cast<Color>(self.GetPixel(x, y, level));
        })
        .Method("GetPixel", [](const PixelTexture& self, int x, int y) { return static_cast<Color>(self.GetPixel(x, y)); })
        .Method("SetPixel", [](PixelTexture& self, int x, int y, Color c, int level) {
            // Returns SetPixel's own result to the script, unlike Fill, whose wrapper returns
            // nothing.
            return self.SetPixel(x, y, ColorBytes(c), level);
        })
        .Method("SetPixel", [](PixelTexture& self, int x, int y, Color c) { return self.SetPixel(x, y, ColorBytes(c)); })
        .Method("Fill", [](PixelTexture& self, Color c) { self.Fill(ColorBytes(c)); })
        .Method("Apply", &PixelTexture::Apply)
        .Method("Apply", [](PixelTexture& self) { self.Apply(); })
        .Property("hasPendingChanges", &PixelTexture::hasPendingChanges)
        .Property("applyCount", &PixelTexture::applyCount);
}

}  // namespace citadel::engine
