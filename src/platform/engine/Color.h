// Colours: Color with float channels (usually 0..1), ColorBytes with bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/MathUtil.h"

namespace citadel::engine {

struct ColorBytes;

struct Color {
    // A default-constructed colour is fully transparent, while the three-channel constructor gives
    // alpha 1: Color() equals clear(), Color(0, 0, 0) equals black().
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    // Clamping t keeps the result between x and y, so t = 1.5 gives y rather than overshooting.
    // Alpha is blended like the other channels, without premultiplying.
    static Color Lerp(Color x, Color y, float t) {
        t = MathUtil::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

    // The arithmetic operators treat alpha like any other channel and never clamp: white() +
    // white() has alpha 2, and white() * 0.5f is half transparent as well as darker. Values
    // outside 0..1 survive until conversion to ColorBytes.
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    // Compares with a tolerance per channel, so equality is not transitive. The tolerance is far
    // below one byte step (1/255, about 0.0039), so colours made from different bytes stay
    // different.
    friend bool operator==(Color x, Color y) {
        return std::fabs(x.r - y.r) < 1e-5f && std::fabs(x.g - y.g) < 1e-5f &&
               std::fabs(x.b - y.b) < 1e-5f && std::fabs(x.a - y.a) < 1e-5f;
    }
};

struct ColorBytes {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr ColorBytes() = default;
    constexpr ColorBytes(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel clamped to [0, 1], scaled to 255 and rounded.
    ColorBytes(Color c)
        : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    // Dividing by 255 mirrors ToByte, so bytes survive a round trip: 128 becomes about 0.50196,
    // which scales and rounds back to 128.
    operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    friend constexpr bool operator==(ColorBytes x, ColorBytes y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

private:
    // Clamping comes first so that the rounded value fits a byte. lround takes halves away from
    // zero: 0.5 scales to 127.5 and becomes 128.
    static std::uint8_t ToByte(float v) {
        return static_cast<std::uint8_t>(std::lround(MathUtil::Clamp01(v) * 255.0f));
    }
};

struct ColorUtility {
    // Parses "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (the '#' optional);
    // nullopt for anything else.
    static std::optional<Color> TryParseHex(std::string_view text);
    // "RRGGBB" / "RRGGBBAA", upper-case hexadecimal.
    static std::string ToHexRGB(Color c);
    static std::string ToHexRGBA(Color c);
};

}  // namespace citadel::engine
