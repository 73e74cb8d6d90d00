/*
 * Translates between layer names and indexes through one process-wide table of 32 strings, in
 * which an empty string marks an unnamed layer. Lookups, mask building and renaming share that
 * table, so a rename shows in the next query.
 */
#include "platform/engine/LayerMask.h"

#include <array>

namespace citadel::engine {
namespace {

std::array<std::string, 32> BuiltIn() {
    std::array<std::string, 32> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = BuiltIn();
    return names;
}

}  // namespace

int LayerMask::LayerIndex(std::string_view name) {
    // Unnamed slots hold empty strings, so without this check an empty name would match one; with
    // the built-in table that is layer 3.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string LayerMask::LayerName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names()[static_cast<std::size_t>(layer)];
}

std::int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (const auto name : names) {
        const int layer = LayerIndex(name);
        // An unknown name gives -1, which Bit would wrap to 31 and so set the sign bit.
        if (layer >= 0) mask |= static_cast<std::uint32_t>(Bit(layer));
    }
    return static_cast<std::int32_t>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::ResetLayerNames() { Names() = BuiltIn(); }

}  // namespace citadel::engine
