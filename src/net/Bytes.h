// Bodies and wire bytes are opaque byte arrays; "none" (no body at all) is
// told apart from an empty body by std::optional.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace GameFramework::Net {

using Bytes = std::vector<std::uint8_t>;
using OptionalBytes = std::optional<Bytes>;

}  // namespace GameFramework::Net
