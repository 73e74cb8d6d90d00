// Textures with pixels: a picture of width x height RGBA8 pixels and,
// optionally, its chain of mip levels (each half the size of the one
// before, down to 1 x 1). Pixels are set and read per level; Apply makes
// the set pixels the ones drawn (on a device: uploads them), rebuilding the
// smaller levels from level 0 when asked. Row 0 is the bottom row.
//
// PNG files decode from bytes through libpng. Pictures come from bundles
// and downloads, so their header is checked against the size limits
// before any pixel memory is taken: an oversized or damaged file is an
// error, never an allocation. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Texture.h"

namespace citadel::engine {

class PixelTexture final : public Texture {
public:
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 4096 * 4096;

    // All pixels clear (0, 0, 0, 0). A side below 1, above kMaxSide, or more
    // than kMaxPixels in all is refused (ScriptError).
    PixelTexture(int width, int height, bool withMips = false, std::string name = {});

    // The picture in a PNG file's bytes, without mips; nullptr with `error`
    // set when the bytes are not a PNG libpng reads, or the picture breaks
    // the size limits.
    static std::shared_ptr<PixelTexture> FromPng(std::string_view bytes, std::string* error = nullptr,
                                                 std::string name = {});

    // Level 0 as PNG bytes (8-bit RGBA); empty when encoding fails.
    std::string ToPng() const;
    // PNG bytes of width x height RGBA pixels at `rgba`, `rowStride` bytes
    // from one row to the next: positive when the buffer holds the top row
    // first, negative when it holds the bottom row first. Empty when
    // encoding fails.
    static std::string EncodePng(int width, int height, const std::uint8_t* rgba, std::ptrdiff_t rowStride);

    // 1 without mips, else 1 + floor(log2(max(width, height))).
    int mipCount() const { return static_cast<int>(_levels.size()); }
    // The size of `level` (1 at least); 0 for a level that does not exist.
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;

    // The pixel at (x, y) of `level`, clamped into the level; clear for a
    // level that does not exist.
    ColorBytes GetPixel(int x, int y, int level = 0) const;
    // Sets one pixel; false (nothing set) outside the level.
    bool SetPixel(int x, int y, ColorBytes color, int level = 0);
    // The level's pixels, rows bottom to top; empty for a missing level.
    const std::vector<ColorBytes>& Pixels(int level = 0) const;
    // Replaces a whole level; false (nothing set) when the count is not
    // the level's width x height.
    bool SetPixels(std::vector<ColorBytes> pixels, int level = 0);
    // Fills a level with one colour.
    void Fill(ColorBytes color, int level = 0);

    // Makes the set pixels the drawn ones. With `rebuildMips`, every level
    // above 0 is first remade from level 0 by averaging 2 x 2 blocks.
    void Apply(bool rebuildMips = true);
    // Whether pixels were set since the last Apply.
    bool hasPendingChanges() const { return _pending; }
    // How many times Apply ran.
    int applyCount() const { return _applyCount; }

private:
    bool OnObjectDestroy() override;
    void RebuildMips();

    std::vector<std::vector<ColorBytes>> _levels;
    bool _pending = false;
    int _applyCount = 0;
};

}  // namespace citadel::engine
