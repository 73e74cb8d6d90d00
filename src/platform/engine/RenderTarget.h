// Render targets: pictures a camera draws into instead of the screen. A
// headless run draws nothing, so a target is its size, format and
// allocation state; cameras record which target they drew into.
//
// The pool lends targets for one-off passes: Get hands out a free pooled
// target of the asked size and format (or makes one), Release takes it
// back for the next Get. Targets nobody holds stay pooled until
// ClearPool. The active target is where drawing outside a camera goes
// (nullptr: the screen). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/Texture.h"

namespace citadel::engine {

enum class TargetFormat : int {
    Rgba8 = 0,     // 8 bits per channel
    RgbaHalf = 1,  // 16-bit float channels, for wide-range (HDR) drawing
    Depth = 2,     // depth only
    Argb4444 = 3,  // 16 bits: 4 per channel
    Argb1555 = 4,  // 16 bits: 5 per colour, 1 for alpha
    Rgb565 = 5,    // 16 bits: 5 red, 6 green, 5 blue, no alpha
};

enum class TextureFilter : int { Point = 0, Bilinear = 1, Trilinear = 2 };

// How a target's picture is sampled and stored.
struct TargetSampling {
    TextureFilter filter = TextureFilter::Bilinear;
    int anisoLevel = 1;
    bool mipMaps = false;
    bool linearColour = false;  // off: colours are stored gamma-encoded
    bool powerOfTwo = false;    // a hint that the sides are powers of two
};

class RenderTarget final : public Texture {
public:
    // A side below 1 or above kMaxSide is refused (ScriptError);
    // `depthBits` is 0, 16 or 24 (others are taken as 24).
    RenderTarget(int width, int height, int depthBits = 24, TargetFormat format = TargetFormat::Rgba8,
                 std::string name = {});
    static constexpr int kMaxSide = 8192;

    int depthBits() const { return _depthBits; }
    TargetFormat format() const { return _format; }
    const TargetSampling& sampling() const { return _sampling; }
    void SetSampling(const TargetSampling& sampling) { _sampling = sampling; }

    // Whether the device can draw into `format`; every format until one is
    // marked unsupported (devices differ; tests choose).
    static bool SupportsFormat(TargetFormat format);
    static void SetFormatSupported(TargetFormat format, bool supported);
    // Every format supported again.
    static void ResetFormats();

    // Whether its pixels exist (on a real device: video memory). A camera
    // drawing into a target allocates it; Free gives the memory back.
    bool isAllocated() const { return _allocated; }
    void Allocate() { _allocated = true; }
    void Free() { _allocated = false; }

    // Where drawing goes outside a camera pass; nullptr is the screen.
    static std::shared_ptr<RenderTarget> Active();
    static void SetActive(std::shared_ptr<RenderTarget> target);

private:
    bool OnObjectDestroy() override;
    int _depthBits;
    TargetFormat _format;
    TargetSampling _sampling;
    bool _allocated = false;
};

class RenderTargetPool {
public:
    // A pooled target of exactly this size, depth and format that is not
    // lent out, or a new one. Allocated. Refused sizes throw as the
    // RenderTarget constructor does.
    static std::shared_ptr<RenderTarget> Get(int width, int height, int depthBits = 0,
                                             TargetFormat format = TargetFormat::Rgba8);
    // Takes a target lent by Get back; others and nullptr are ignored.
    static void Release(const std::shared_ptr<RenderTarget>& target);
    // Targets the pool keeps, lent out or not.
    static std::size_t size();
    static std::size_t lentCount();
    // Forgets every pooled target (holders keep theirs).
    static void ClearPool();
};

}  // namespace citadel::engine
