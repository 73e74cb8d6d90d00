// The file tool as scripts reach it. Scripts come with downloaded content,
// so every path they pass is confined first (engine::ScriptPath): reads to
// the client's data, cache and content folders, writes to the data and cache
// folders; a path outside them is a Lua error. The framework's own calls to
// FileTool are not confined.
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"
#include "util/file/FileTool.h"
#include "util/file/ScriptBindings.h"

namespace citadel::util {

namespace {

using Core::FileTool;
using engine::ScriptAccess;

// Path arguments that reach the file system go through this or Writable, and FileTool receives the
// returned path rather than the script's own text. A new binding that takes a path must do the
// same, or the confinement does not cover it.
std::string Readable(std::string_view path) { return engine::ScriptPath(path, ScriptAccess::Read); }
std::string Writable(std::string_view path) { return engine::ScriptPath(path, ScriptAccess::Write); }

// Confines a whole list before the search begins, so one refused path fails the call and no
// partial result is returned. Order and duplicates are kept, since GetAllFilePaths concatenates
// its results in list order.
std::vector<std::string> Readable(const std::vector<std::string>& paths) {
    std::vector<std::string> confined;
    confined.reserve(paths.size());
    for (const std::string& path : paths) confined.push_back(Readable(path));
    return confined;
}

// A location of GetFileContent: a path or a "file://" address of one.
std::string ReadableLocation(std::string_view location) {
    constexpr std::string_view kFileScheme = "file://";
    if (location.substr(0, kFileScheme.size()) == kFileScheme) location.remove_prefix(kFileScheme.size());
    return Readable(location);
}

// Turns an omitted encoding into the empty name, which FileTool reads as its default. The result
// is a view into the caller's optional and must not outlive it; in the lambdas below the parameter
// lives until the call has returned.
std::string_view EncodingOr(const std::optional<std::string>& encoding) {
    return encoding ? std::string_view(*encoding) : std::string_view();
}

// GetAllFilePaths takes one path or a list of them, with optional pattern
// and search option.
template <class Paths>
void BindGetAllFilePaths(lua::ClassBuilder<FileTool>& cls) {
    constexpr std::string_view name = "GetAllFilePaths";
    // C++ default arguments are not visible through a bound function, so each argument count gets
    // its own overload. A call with the path alone uses the declared defaults, pattern "*" and
    // option 1 (all depths); a call with a pattern leaves just the option at its default.
    cls.Function(name, [](const Paths& paths) { return FileTool::GetAllFilePaths(Readable(paths)); })
        .Function(name, [](const Paths& paths, const std::string& pattern) {
            return FileTool::GetAllFilePaths(Readable(paths), pattern);
        })
        .Function(name, [](const Paths& paths, const std::string& pattern, int option) {
            return FileTool::GetAllFilePaths(Readable(paths), pattern, option);
        });
}

}  // namespace

// Wraps the operations in lambdas that confine the paths and fill in omitted arguments.
// IsAbsolutePath is bound directly because it only inspects the text and touches no file. The
// value_or defaults repeat those in FileTool's declarations and have to be changed together with
// them.
void Bind_FileTool(lua::LuaState& state) {
    using Info = FileTool::FileInfo;
    using Bytes = FileTool::Bytes;
    // Kept in a variable because the GetAllFilePaths overloads and the zip functions are added
    // after the first chain ends.
    auto cls = lua::Namespace(state, "Core").Class<FileTool>("FileTool");
    cls.Constructor<>()
        .Constant("utf8", std::string(FileTool::utf8))
        .Function("IsExistDirectory", [](std::string_view p) { return FileTool::IsExistDirectory(Readable(p)); })
        .Function("IsExistFile", [](std::string_view p) { return FileTool::IsExistFile(Readable(p)); })
        .Function("IsAbsolutePath", &FileTool::IsAbsolutePath)
        .Function("DeleteFile", [](std::string_view p) { FileTool::DeleteFile(Writable(p)); })
        .Function("DeleteDirectory",
                  [](std::string_view p, std::optional<bool> recursive) {
                      // Leaving out the flag deletes the whole tree, as in C++; a script has to
                      // pass false to protect subdirectories.
                      return FileTool::DeleteDirectory(Writable(p), recursive.value_or(true));
                  })
        .Function("CreateDirectory", [](std::string_view p) { return FileTool::CreateDirectory(Writable(p)); })
        .Function("ClearFolder", [](std::string_view p) { FileTool::ClearFolder(Writable(p)); })
        .Function("DeleteEmptyFolder", [](std::string_view p) { FileTool::DeleteEmptyFolder(Writable(p)); })
        .Function("GetFileInfo", [](std::string_view p) { return FileTool::GetFileInfo(Readable(p)); })
        .Function("GetFileSize", [](std::string_view p) { return FileTool::GetFileSize(Readable(p)); })
        .Function("ReadBytesFromFile", [](std::string_view p) { return FileTool::ReadBytesFromFile(Readable(p)); })
        .Function("WriteBytesToFile",
                  [](std::string_view p, const Bytes& data, std::optional<bool> append) {
                      // Appends when the flag is left out, whereas WriteAllText below replaces the
                      // file.
                      return FileTool::WriteBytesToFile(Writable(p), data, append.value_or(true));
                  })
        .Function("ReadAllText",
                  [](std::string_view p, std::optional<std::string> encoding) {
                      return FileTool::ReadAllText(Readable(p), EncodingOr(encoding));
                  })
        .Function("ReadAllLines",
                  [](std::string_view p, std::optional<std::string> encoding) {
                      return FileTool::ReadAllLines(Readable(p), EncodingOr(encoding));
                  })
        .Function("WriteAllText",
                  [](std::string_view p, const std::string& contents, std::optional<bool> append,
                     std::optional<std::string> encoding) {
                      return FileTool::WriteAllText(Writable(p), contents, append.value_or(false),
                                                    EncodingOr(encoding));
                  })
        .Function("GetFileContent",
                  [](std::string_view location, const std::string& defaultText) {
                      // The default text stands in for a file that cannot be read, not for a
                      // refused path: the confinement runs first and raises its error before
                      // GetFileContent is called.
                      return FileTool::GetFileContent(ReadableLocation(location), defaultText);
                  })
        .Function("Copy",
                  [](std::string_view from, std::string_view to, std::optional<bool> overwrite) {
                      // The source is merely read, so it may lie in the content folder, while the
                      // target must be writable. Both paths are checked before Copy starts, so a
                      // refusal of either leaves the files untouched.
                      return FileTool::Copy(Readable(from), Writable(to), overwrite.value_or(true));
                  })
        .Function("CopyFullPath",
                  [](std::string_view from, std::string_view to, std::optional<bool> overwrite) {
                      return FileTool::CopyFullPath(Readable(from), Writable(to), overwrite.value_or(true));
                  })
        .Function("Move", [](std::string_view from,
                             std::string_view to) { return FileTool::Move(Writable(from), Writable(to)); })
        .Function("ReplaceExt",
                  [](std::string_view root, const std::string& old, const std::string& news) {
                      // The root needs write access because the files below it are renamed in
                      // place. Move above asks the same of its source, since moving removes it
                      // from there.
                      FileTool::ReplaceExt(Writable(root), old, news);
                  })
        .Function("MoveFolderTo",
                  [](std::string_view from, std::string_view to) {
                      // Both sides need write access: files leave the source tree and replace or
                      // join those in the target.
                      FileTool::MoveFolderTo(Writable(from), Writable(to));
                  })
        .Function("CopyFolderTo",
                  [](std::string_view from, std::string_view to, std::optional<bool> isCover) {
                      // Without the flag an existing target file is an error here, the opposite of
                      // Copy, which overwrites by default.
                      FileTool::CopyFolderTo(Readable(from), Writable(to), isCover.value_or(false));
                  });
    // Registers three overloads for a single path and then three for a list, all under one name.
    BindGetAllFilePaths<std::string>(cls);
    BindGetAllFilePaths<std::vector<std::string>>(cls);
    cls.Function("CreateZipFromDirectory",
                 [](std::string_view source, std::string_view archive) {
                     // The files to pack may come from a read-only folder; just the archive needs
                     // a writable place.
                     FileTool::CreateZipFromDirectory(Readable(source), Writable(archive));
                 })
        .Function("ExtractZipToDirectory",
                  [](std::string_view archive, std::string_view destination, std::optional<bool> isOverWrite) {
                      // Access is the reverse of packing: the archive is read and the destination
                      // folder is written. Confinement covers these two paths; the names inside
                      // the archive are checked by ExtractZipToDirectory itself.
                      FileTool::ExtractZipToDirectory(Readable(archive), Writable(destination),
                                                      isOverWrite.value_or(true));
                  });
    // Registered under the class's own name, so scripts find the type as Core.FileTool.FileInfo.
    // GetFileInfo returns it by value, a snapshot of the file at that moment, and the fields are
    // read-only because changing them would not change the file.
    lua::Namespace(state, "Core.FileTool")
        .Class<Info>("FileInfo")
        .ReadOnlyField("FullName", &Info::FullName)
        .ReadOnlyField("Name", &Info::Name)
        .ReadOnlyField("DirectoryName", &Info::DirectoryName)
        .ReadOnlyField("Extension", &Info::Extension)
        .ReadOnlyField("Exists", &Info::Exists)
        .ReadOnlyField("Length", &Info::Length);
}

}  // namespace citadel::util
