// Named layers (0..31) and masks of them. A mask has bit (1 << layer);
// shifts are done unsigned, so layer 31 gives the sign bit without
// overflow. The layer table starts with the engine's built-in names
// (0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI")
// and the app names the others.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace citadel::engine {

struct LayerMask {
    std::int32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(std::int32_t v) : value(v) {}
    constexpr operator std::int32_t() const { return value; }

    // The mask with only `layer`'s bit: 1 << (layer & 31), done unsigned.
    static constexpr std::int32_t Bit(int layer) {
        return static_cast<std::int32_t>(1u << (static_cast<unsigned>(layer) & 31u));
    }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (static_cast<std::uint32_t>(value) & static_cast<std::uint32_t>(Bit(layer))) != 0;
    }

    // The index of the layer named `name`, or -1 when no layer has that name.
    static int LayerIndex(std::string_view name);
    // The name of `layer`, or "" when it is unnamed or outside 0..31.
    static std::string LayerName(int layer);
    // The mask of the named layers; names no layer has are skipped.
    static std::int32_t GetMask(std::initializer_list<std::string_view> names);

    // Names `layer` (0..31; others ignored). An empty name clears it.
    static void SetLayerName(int layer, std::string name);
    // Back to the built-in names only.
    static void ResetLayerNames();
};

}  // namespace citadel::engine
