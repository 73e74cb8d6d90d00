// Standard Base64 (RFC 4648 alphabet, "=" padding) over byte strings. The
// decoder skips ASCII white space between groups, as the text readers of the
// content tools do, and refuses anything else that is not part of a whole,
// correctly padded group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace citadel::crypto {

std::string Base64Encode(std::string_view bytes);

// The decoded bytes, or nullopt (with `error` saying why) when `text` is not
// valid Base64.
std::optional<std::string> Base64Decode(std::string_view text, std::string* error = nullptr);

}  // namespace citadel::crypto
