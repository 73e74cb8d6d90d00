// The folders scripts may reach files in. Scripts arrive in downloaded
// content, so every script-facing file operation passes its paths through
// ScriptPath first:
//   write: the persistent data folder and the temporary cache folder;
//   read:  those, and the application's read-only content folders (the data
//          folder and the streaming content folder).
// A relative path is taken inside the persistent data folder. A ".."
// segment, a backslash or a NUL byte is refused outright; an absolute path
// must lie inside one of the folders once links are resolved. The framework's
// own file operations do not go through here.
#pragma once

#include <string>
#include <string_view>

namespace citadel::engine {

enum class ScriptAccess { Read, Write };

// The path to use for `path`. Throws citadel::ScriptError, naming the path,
// when scripts may not reach it for `access`.
std::string ScriptPath(std::string_view path, ScriptAccess access);

}  // namespace citadel::engine
