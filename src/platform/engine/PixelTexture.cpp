/*
 * Keeps a picture as one pixel vector per mip level and converts level 0 to and from PNG. FromPng
 * tests the size in the header against the limits and the file length, then decodes straight into
 * level 0 of a new texture. The length of _levels is the mip count, which the per-level methods
 * test before they index. Writes through the setters mark the texture pending until Apply runs,
 * and reach the smaller levels only if Apply rebuilds them.
 */
#include "platform/engine/PixelTexture.h"

#include <png.h>

#include <algorithm>

#include "platform/engine/KeptObjects.h"
#include "platform/engine/ScriptError.h"

namespace citadel::engine {
namespace {

// The 64-bit parameters take libpng's unsigned sizes without a sign change, and the side tests run
// first so the product stays small. 8192 x 2048 is exactly kMaxPixels and passes; 8192 x 2049
// fails.
bool WithinLimits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= PixelTexture::kMaxSide && height <= PixelTexture::kMaxSide &&
           width * height <= PixelTexture::kMaxPixels;
}

// Deflate inflates at most 1032 bytes from each byte it reads, and a
// picture holds at least one bit a pixel: a file too short for the size its
// header claims is damaged, and is refused before any pixel memory is taken
// (a tiny file would otherwise cost a full-size allocation).
bool CouldHold(std::size_t fileBytes, std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t kMaxInflateRatio = 1032;
    // Rounds up to whole bytes: 10 x 1 pixels need 2. At 4096 x 4096 the least is 2097152 bytes,
    // so a file under 2033 bytes is refused.
    const std::uint64_t leastPixelBytes = (width * height + 7) / 8;
    return leastPixelBytes <= static_cast<std::uint64_t>(fileBytes) * kMaxInflateRatio;
}

int LevelCount(int width, int height, bool withMips) {
    if (!withMips) return 1;
    int levels = 1;
    // Counts halvings of the longer side, rounding down: 5 x 3 gives sides 5, 2, 1 and so 3
    // levels.
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

// The shorter side shifts to 0 before the longer one reaches 1: 8 x 2 at level 2 is 2 x 1, not 2 x
// 0.
int SideAt(int side, int level) { return std::max(1, side >> level); }

bool SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// libpng's simplified reader in a guard that frees it on every path.
class PngReader {
public:
    PngReader() {
        _image.version = PNG_IMAGE_VERSION;
    }
    // FromPng's early returns after the header read rely on this; once a read has finished,
    // nothing is left and the call does nothing.
    ~PngReader() { png_image_free(&_image); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_image& image() { return _image; }
    std::string message() const { return _image.message; }

private:
    png_image _image{};
};

// `width`, once width x height has passed the limits.
int CheckedSize(int width, int height) {
    if (!WithinLimits(width, height))
        throw ScriptError("a texture must be 1 to " + std::to_string(PixelTexture::kMaxSide) +
                          " pixels a side and at most " + std::to_string(PixelTexture::kMaxPixels) + " pixels, got " +
                          std::to_string(width) + "x" + std::to_string(height));
    return width;
}

}  // namespace

// The size is checked while the base's arguments are evaluated, so a bad one throws before the
// base or a level is built.
PixelTexture::PixelTexture(int width, int height, bool withMips, std::string name)
    : Texture(CheckedSize(width, height), height, std::move(name)) {
    const int levels = LevelCount(width, height, withMips);
    for (int level = 0; level < levels; ++level)
        _levels.emplace_back(static_cast<std::size_t>(SideAt(width, level)) * static_cast<std::size_t>(SideAt(height, level)));
}

std::shared_ptr<PixelTexture> PixelTexture::FromPng(std::string_view bytes, std::string* error, std::string name) {
    PngReader reader;
    png_image& image = reader.image();
    // The header is read first; no pixel memory is taken before its size
    // has passed the limits.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        SetError(error, "not a readable PNG: " + reader.message());
        return nullptr;
    }
    if (!WithinLimits(image.width, image.height)) {
        SetError(error, "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                            " pixels is over the texture limits");
        return nullptr;
    }
    if (!CouldHold(bytes.size(), image.width, image.height)) {
        SetError(error, "damaged PNG: " + std::to_string(bytes.size()) + " bytes cannot hold " +
                            std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels");
        return nullptr;
    }
    // Must follow the header read, which sets the format to the file's own; libpng then converts
    // grey, palette or 16-bit pictures to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    auto texture = std::make_shared<PixelTexture>(static_cast<int>(image.width), static_cast<int>(image.height),
                                                  false, std::move(name));
    std::vector<ColorBytes>& pixels = texture->_levels[0];
    // The file's rows run top to bottom, ours bottom to top: a negative
    // row stride has libpng store the file's last row first.
    const auto stride = static_cast<png_int_32>(image.width * 4);
    // The pointer stays at the buffer's start even with a negative stride; libpng finds the last
    // row itself. In a 2 x 3 picture the stride is -8 and the top row lands at byte 16.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), -stride, nullptr)) {
        SetError(error, "damaged PNG: " + reader.message());
        return nullptr;
    }
    // The pixels were written past the setters, so this only counts the picture as applied once;
    // there are no mips to rebuild.
    texture->Apply(false);
    return texture;
}

std::string PixelTexture::EncodePng(int width, int height, const std::uint8_t* rgba, std::ptrdiff_t rowStride) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const auto stride = static_cast<png_int_32>(rowStride);
    // The first call measures, the second writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, stride, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, stride, nullptr)) return {};
    // The second call stores the number of bytes it wrote in size, and the string is cut to that.
    out.resize(size);
    return out;
}

std::string PixelTexture::ToPng() const {
    static_assert(sizeof(ColorBytes) == 4, "pixels are packed RGBA bytes");
    const int w = width(), h = height();
    // Rows are stored bottom to top.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(_levels.front().data());
    return EncodePng(w, h, bytes, -static_cast<std::ptrdiff_t>(w) * 4);
}

bool PixelTexture::OnObjectDestroy() {
    _levels.clear();
    // clear already frees each level's pixels; this asks for the outer array too, since the object
    // may still be held after its destruction.
    _levels.shrink_to_fit();
    KeptObjects::Drop(this);
    return true;
}

int PixelTexture::LevelWidth(int level) const {
    // The level is tested before SideAt, because shifting by a negative count or by 32 or more is
    // undefined.
    return level >= 0 && level < mipCount() ? SideAt(width(), level) : 0;
}

int PixelTexture::LevelHeight(int level) const {
    return level >= 0 && level < mipCount() ? SideAt(height(), level) : 0;
}

ColorBytes PixelTexture::GetPixel(int x, int y, int level) const {
    if (level < 0 || level >= mipCount()) return {};
    const int w = LevelWidth(level), h = LevelHeight(level);
    // An existing level has sides of at least 1, so the upper bound is never below 0. In a 4-wide
    // level, x = 9 reads column 3.
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return _levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                    static_cast<std::size_t>(x)];
}

bool PixelTexture::SetPixel(int x, int y, ColorBytes color, int level) {
    if (level < 0 || level >= mipCount()) return false;
    const int w = LevelWidth(level), h = LevelHeight(level);
    // Unlike GetPixel, a write outside is refused, not clamped, so it cannot overwrite an edge
    // pixel.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    _levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                             static_cast<std::size_t>(x)] = color;
    _pending = true;
    return true;
}

const std::vector<ColorBytes>& PixelTexture::Pixels(int level) const {
    // Static so that the returned reference outlives the call. For an existing level the reference
    // is to the live vector: later writes show through it, and it ends when OnObjectDestroy clears
    // _levels.
    static const std::vector<ColorBytes> kNone;
    return level >= 0 && level < mipCount() ? _levels[static_cast<std::size_t>(level)] : kNone;
}

bool PixelTexture::SetPixels(std::vector<ColorBytes> pixels, int level) {
    if (level < 0 || level >= mipCount() || pixels.size() != _levels[static_cast<std::size_t>(level)].size())
        return false;
    // The size test above keeps each level at exactly width x height pixels, which the y * w + x
    // indexing depends on.
    _levels[static_cast<std::size_t>(level)] = std::move(pixels);
    _pending = true;
    return true;
}

void PixelTexture::Fill(ColorBytes color, int level) {
    if (level < 0 || level >= mipCount()) return;
    auto& pixels = _levels[static_cast<std::size_t>(level)];
    std::fill(pixels.begin(), pixels.end(), color);
    _pending = true;
}

void PixelTexture::Apply(bool rebuildMips) {
    // With false, the smaller levels keep whatever was set in them, so hand-made mips survive.
    if (rebuildMips) RebuildMips();
    _pending = false;
    ++_applyCount;
}

void PixelTexture::RebuildMips() {
    // Goes upwards because each level is averaged from the one just remade, not from level 0
    // directly. Pixels set by hand in levels above 0 are overwritten.
    for (int level = 1; level < mipCount(); ++level) {
        const int sw = LevelWidth(level - 1), sh = LevelHeight(level - 1);
        const int w = LevelWidth(level), h = LevelHeight(level);
        const auto& src = _levels[static_cast<std::size_t>(level - 1)];
        auto& dst = _levels[static_cast<std::size_t>(level)];
        auto at = [&](int x, int y) {
            // The clamp matters once a side is 1: going from 4 x 1 to 2 x 1, row 1 reads row 0
            // again. An odd side drops its last column or row: 5 to 2 reads columns 0 to 3.
            return src[static_cast<std::size_t>(std::min(y, sh - 1)) * static_cast<std::size_t>(sw) +
                       static_cast<std::size_t>(std::min(x, sw - 1))];
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const ColorBytes a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y);
                const ColorBytes c = at(2 * x, 2 * y + 1), d = at(2 * x + 1, 2 * y + 1);
                // The sum is made in int, so it cannot overflow a byte, and the + 2 rounds to
                // nearest with halves up: 1, 0, 0, 1 gives 1.
                auto avg = [](int p, int q, int r, int s) { return static_cast<std::uint8_t>((p + q + r + s + 2) / 4); };
                dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = {
                    avg(a.r, b.r, c.r, d.r), avg(a.g, b.g, c.g, d.g), avg(a.b, b.b, c.b, d.b),
                    avg(a.a, b.a, c.a, d.a)};
            }
    }
}

}  // namespace citadel::engine
