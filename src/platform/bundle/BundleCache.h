// The engine's versioned bundle cache: downloaded bundles kept per bundle path
// and 128-bit version hash, one file per version at
//   root + bundle path + "/" + hash text + "/" + file name
// Several versions of one bundle may sit side by side until the older ones
// are dropped. Bundle paths come from catalogues and the network: a path
// that would leave the root is refused everywhere (nothing is read, written
// or removed for it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::bundle {

struct Hash128 {
    std::array<std::uint32_t, 4> words{};

    static Hash128 FromWords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return Hash128{{a, b, c, d}};
    }
    // The text form: 32 lower-case hexadecimal digits, the words in order,
    // each most significant digit first.
    std::string ToString() const;
    // Parses the text form; nullopt for anything else.
    static std::optional<Hash128> Parse(std::string_view text);

    friend bool operator==(const Hash128&, const Hash128&) = default;
};

class BundleCache {
public:
    static constexpr std::string_view kDefaultFileName = "__data";

    // The cache folder, ending with "/" (added when missing). Empty until set:
    // with no root every query answers "not cached" and every write fails.
    static void SetRoot(std::string root);
    static const std::string& Root();

    // The file of one cached version; nullopt when there is no root or the
    // bundle path is not a safe relative path.
    static std::optional<std::string> FilePath(std::string_view bundlePath, const Hash128& hash,
                                               std::string_view fileName = kDefaultFileName);

    static bool IsVersionCached(std::string_view bundlePath, const Hash128& hash,
                                std::string_view fileName = kDefaultFileName);

    // Moves `sourceFile` into the cache as that version (replacing an older
    // copy of the same version). False, with `sourceFile` left in place, on
    // failure.
    static bool Store(std::string_view bundlePath, const Hash128& hash, const std::string& sourceFile,
                      std::string_view fileName = kDefaultFileName);

    // Removes every cached version of the bundle except `keep`. False when the
    // path is refused or a removal failed.
    static bool ClearOtherCachedVersions(std::string_view bundlePath, const Hash128& keep);
};

}  // namespace citadel::bundle
