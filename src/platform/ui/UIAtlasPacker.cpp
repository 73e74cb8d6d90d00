/*
 * Builds an atlas in three passes: PackAtlas measures each source's box, Place tries growing sizes
 * until all boxes fit, and Blit copies the pixels to the places found. Boxes and places count rows
 * from the top, while the textures' pixel access counts them from the bottom, so each pixel read
 * or write flips the row. Names must be unique, which also makes the sort order, and with it the
 * layout, independent of the order of the sources.
 */
#include "platform/ui/UIAtlasPacker.h"

#include <algorithm>
#include <set>

#include "platform/engine/PixelTexture.h"

namespace citadel::uikit {
namespace {

using engine::ColorBytes;
using engine::PixelTexture;

// The opaque part of a picture in top-left pixel coordinates: x, y, w, h.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

Box OpaqueBox(const PixelTexture& p) {
    const int w = p.width(), h = p.height();
    // The limits start crossed, so the first opaque pixel sets all four; maxX still at -1 means
    // that none was found. Opaque columns 2 to 5 give x 2 and w 4.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int row = 0; row < h; ++row)  // row from the top
        for (int x = 0; x < w; ++x)
            if (p.GetPixel(x, h - 1 - row).a != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, row);
                maxY = std::max(maxY, row);
            }
    if (maxX < 0) return {0, 0, w, h};  // all clear: kept whole
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Points into PackAtlas's sources vector, which must not be resized while items are in use.
struct Item {
    const AtlasSource* source;
    Box box;
    int x = 0, y = 0;  // place in the atlas, top-left
};

// Shelf placement into width x height; false when something does not fit.
bool Place(std::vector<Item>& items, int width, int height, int padding) {
    // Starting at padding keeps the left and top edges clear. With padding 1 and width 16, boxes 6
    // wide go to x 1 and x 8; a third would need 15 + 6 + 1, so it opens a new shelf.
    int x = padding, y = padding, shelf = 0;
    for (Item& it : items) {
        // A box too wide for even an empty shelf must fail here, as a new shelf would not help it.
        if (it.box.w + 2 * padding > width) return false;
        if (x + it.box.w + padding > width) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        if (y + it.box.h + padding > height) return false;
        // A failed attempt may leave some places set; the next attempt starts over and overwrites
        // them.
        it.x = x;
        it.y = y;
        x += it.box.w + padding;
        shelf = std::max(shelf, it.box.h);
    }
    return true;
}

void Blit(const PixelTexture& from, const Box& box, PixelTexture& to, int atX, int atY) {
    const int fh = from.height(), th = to.height();
    for (int row = 0; row < box.h; ++row)
        for (int col = 0; col < box.w; ++col)
            to.SetPixel(atX + col, th - 1 - (atY + row), from.GetPixel(box.x + col, fh - 1 - (box.y + row)));
}

std::optional<PackedAtlas> Refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<PackedAtlas> PackAtlas(std::vector<AtlasSource> sources, const AtlasPackOptions& options,
                                     std::string* error) {
    std::set<std::string> names;
    std::vector<Item> items;
    items.reserve(sources.size());
    for (const AtlasSource& s : sources) {
        if (s.name.empty() || !s.picture) return Refuse(error, "a picture without a name or pixels");
        if (!names.insert(s.name).second) return Refuse(error, "two pictures are named \"" + s.name + "\"");
        // Border widths count from the picture's edges, so trimming would shift what they cover;
        // bordered pictures stay whole.
        const bool bordered = s.border[0] || s.border[1] || s.border[2] || s.border[3];
        const Box whole{0, 0, s.picture->width(), s.picture->height()};
        items.push_back({&s, options.trim && !bordered ? OpaqueBox(*s.picture) : whole});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.box.h != b.box.h ? a.box.h > b.box.h : a.source->name < b.source->name;
    });

    const int padding = std::max(options.padding, 0);
    int width = 16, height = 16;
    while (!Place(items, width, height, padding)) {
        // Width grows first when the sides are equal: 16 x 16, 32 x 16, 32 x 32, 64 x 32.
        if (width > height) height *= 2;
        else width *= 2;
        if (width > options.maxSize || height > options.maxSize)
            return Refuse(error, "the pictures do not fit in " + std::to_string(options.maxSize) + " x " +
                                     std::to_string(options.maxSize));
    }

    PackedAtlas packed;
    packed.picture = std::make_shared<PixelTexture>(width, height, false, "atlas");
    for (const Item& it : items) {
        const AtlasSource& s = *it.source;
        Blit(*s.picture, it.box, *packed.picture, it.x, it.y);
        UISpriteData d;
        d.name = s.name;
        d.x = it.x;
        d.y = it.y;
        d.width = it.box.w;
        d.height = it.box.h;
        d.borderLeft = s.border[0];
        d.borderBottom = s.border[1];
        d.borderRight = s.border[2];
        d.borderTop = s.border[3];
        d.paddingLeft = it.box.x;
        d.paddingTop = it.box.y;
        // What is left beyond the box, so that padding plus width restores the source size: a
        // picture 10 wide with a box at x 2, 5 wide, gets 2 on the left and 3 on the right.
        d.paddingRight = s.picture->width() - it.box.x - it.box.w;
        d.paddingBottom = s.picture->height() - it.box.y - it.box.h;
        packed.sprites.push_back(std::move(d));
    }
    packed.picture->Apply(false);
    // The items are in placement order, tallest first; the result is promised by name.
    std::sort(packed.sprites.begin(), packed.sprites.end(),
              [](const UISpriteData& a, const UISpriteData& b) { return a.name < b.name; });
    return packed;
}

}  // namespace citadel::uikit
