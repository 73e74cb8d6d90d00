// The signed-content files a content server hands over: the manifest and the
// signature (with the key text beside them, which a deployment configures).
// Any input must be refused or accepted cleanly; a parsed manifest written
// out again must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/ContentSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto manifest = citadel::crypto::ParseManifest(text)) {
        const auto again = citadel::crypto::ParseManifest(citadel::crypto::FormatManifest(*manifest));
        if (!again || again->version != manifest->version || again->bundles.size() != manifest->bundles.size())
            __builtin_trap();
    }
    // The first half as a key, the rest as a signature of a fixed message.
    const std::string_view key = text.substr(0, size / 2);
    const std::string_view signature = text.substr(size / 2);
    if (citadel::crypto::VerifyContentSignature(key, "citadel-content-v1\n", signature)) __builtin_trap();
    return 0;
}
