// The one way outside input (catalogue entries, bundle paths, archive
// entries, script-supplied file names) becomes a file-system path. A relative
// path is accepted only when every segment stays inside its root: no
// absolute names, no drive letters, no "..", no NUL bytes; "." and empty
// segments are dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace citadel::engine {

enum class Backslash {
    Refuse,     // a '\' anywhere makes the path invalid (bundle paths)
    Separator,  // '\' is read as '/' (archive entries written on Windows)
};

// The normalised relative form ("a/b/c"), or nullopt when the path would
// leave its root. An empty or all-"." path normalises to "".
std::optional<std::string> NormalizeRelative(std::string_view path, Backslash backslash = Backslash::Refuse);

// root + "/" + the normalised relative path, or nullopt when it would leave
// the root (or normalises to nothing).
std::optional<std::string> SafeJoin(std::string_view root, std::string_view relative,
                                    Backslash backslash = Backslash::Refuse);

// Whether `path` is `root` itself or lies under it, compared by whole
// segments ("/a/bc" is not under "/a/b"). Both must be normalised already.
bool IsUnder(std::string_view root, std::string_view path);

// Whether `path` is `root` or lies under it on disk: both made absolute with
// their links resolved (parts that do not exist yet taken as written). False
// when a link cannot be resolved (a loop).
bool ResolvesUnder(const std::string& root, const std::string& path);

}  // namespace citadel::engine
