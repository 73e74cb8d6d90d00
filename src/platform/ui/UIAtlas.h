// An atlas: one picture holding many sprites, and the table that names
// them. Atlases travel as one ".atlas" asset (docs/atlas-format.md): a small
// header, the sprite table as JSON and the PNG bytes; `citadel-pack atlas`
// makes them from a folder of PNG files.
//
// Sprite rectangles are in the picture's pixels with (0, 0) at its top-left
// corner, as image files count them; `border` is the part of each side that
// a sliced sprite keeps unscaled, `padding` the transparent margin the
// packer trimmed away (both left, bottom, right, top). Atlases come with
// downloaded content: decoding checks every rectangle against the picture
// and bounds the table. Decoded atlases with a name are found by it while
// someone holds them. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Rect.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Material;
class PixelTexture;
}  // namespace citadel::engine

namespace citadel::uikit {

struct UISpriteData {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    int paddingLeft = 0, paddingBottom = 0, paddingRight = 0, paddingTop = 0;

    bool hasBorder() const { return borderLeft || borderBottom || borderRight || borderTop; }
    // The size with the trimmed margin put back: what a pixel-perfect
    // sprite measures.
    int fullWidth() const { return width + paddingLeft + paddingRight; }
    int fullHeight() const { return height + paddingBottom + paddingTop; }
};

class UIAtlas {
public:
    static constexpr std::size_t kMaxSprites = 65536;
    static constexpr std::string_view kMagic{"CITATLS\n", 8};

    // `texture` holds the picture (not null); `sprites` must fit in it.
    UIAtlas(std::string name, std::shared_ptr<engine::PixelTexture> texture, std::vector<UISpriteData> sprites);
    ~UIAtlas();

    // The atlas in a ".atlas" asset's bytes; nullptr with `error` set when
    // they are damaged, the picture does not decode or breaks the size
    // limits, or a sprite lies outside it.
    static std::shared_ptr<UIAtlas> Decode(std::string_view bytes, std::string name, std::string* error = nullptr);
    // The ".atlas" bytes of a sprite table and a PNG picture.
    static std::string Encode(const std::vector<UISpriteData>& sprites, int width, int height,
                              std::string_view png);
    // The sprite table as JSON text (what Encode stores).
    static std::string TableJson(const std::vector<UISpriteData>& sprites, int width, int height);
    // A decoded atlas of that name still held by someone; else what the
    // resolver answers (nullptr without one, or when it finds none).
    static std::shared_ptr<UIAtlas> Find(std::string_view name);
    // Who loads atlases by name when none is held (the content layer loads
    // them from bundles); empty: nobody.
    using Resolver = std::function<std::shared_ptr<UIAtlas>(std::string_view name)>;
    static void SetResolver(Resolver resolver);

    const std::string& name() const { return _name; }
    const std::shared_ptr<engine::PixelTexture>& texture() const { return _texture; }
    // The material sprites of this atlas draw with ("_MainTex" is the picture).
    const std::shared_ptr<engine::Material>& material() const { return _material; }
    const std::vector<UISpriteData>& sprites() const { return _sprites; }
    // nullptr when no sprite has that name.
    const UISpriteData* GetSprite(std::string_view name) const;
    std::vector<std::string> GetListOfSprites() const;
    // A sprite's rectangle as texture coordinates ((0, 0) bottom-left).
    engine::Rect UVOf(const UISpriteData& sprite) const;

private:
    std::string _name;
    std::shared_ptr<engine::PixelTexture> _texture;
    std::shared_ptr<engine::Material> _material;
    std::vector<UISpriteData> _sprites;  // sorted by name
};

}  // namespace citadel::uikit
