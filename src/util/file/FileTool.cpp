/*
 * Reads and writes whole files, and lists, copies, moves, deletes and zips files and folders.
 * ReadWhole and WriteWhole do most of the content work, ListDirectory supplies the sorted listing
 * that the tree walks recurse on, and MoveFile hides the difference between a rename and a copy.
 * No state is kept between calls; the disk is looked at afresh. Failures take different routes:
 * some methods report through CITADEL_FAIL with a fallback value, others let filesystem exceptions
 * reach the caller, and the zip methods turn archive errors into ScriptError.
 */
#include "util/file/FileTool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/Fail.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Extract.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SafePath.h"
#include "platform/engine/ScriptError.h"

namespace Core {
namespace fs = std::filesystem;

namespace {

// ReadAllText strips this UTF-8 byte order mark from the start of a file; ReadBytesFromFile and
// GetFileContent return it with the rest.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsUtf8Name(std::string_view encoding) {
    if (encoding.empty()) return true;
    std::string lower(encoding);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "utf-8" || lower == "utf8";
}

// Follows symbolic links, so a link to a folder counts. The error_code form turns a missing or
// unreachable path into false instead of an exception; IsFile works the same way.
bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Creates the parent folder of `path` when it is missing.
void EnsureParent(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::exists(parent)) fs::create_directories(parent);
}

// Gives nullopt for a missing file without a report, and reports a file that is there but cannot
// be opened. operation is the public method's name, used in the message.
std::optional<std::string> ReadWhole(const std::string& path, const char* operation) {
    if (!IsFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) CITADEL_FAIL(std::nullopt, std::string("FileTool.") + operation + " cannot open \"" + path + "\"");
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it comes back as an empty string and
    // stays distinct from a missing file.
    ss << in.rdbuf();
    if (in.bad()) CITADEL_FAIL(std::nullopt, std::string("FileTool.") + operation + " cannot read \"" + path + "\"");
    return std::move(ss).str();
}

bool WriteWhole(const std::string& path, std::string_view data, bool append) {
    EnsureParent(path);
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the stream state is
    // checked afterwards for that reason.
    out.close();
    return !out.fail();
}

// "*" and "?" over one file name.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // starP is the latest star and starN the point in the name where its run ends. On a mismatch
    // the star swallows one more character and matching resumes after it. With "*.lua" on
    // "a.b.lua" the first dot matches, then l meets b, so the star grows to cover "a." and then
    // "a.b", after which ".lua" fits.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Sorted names of the entries directly in `dir`, split into files and
// subdirectories (symbolic links to directories are not followed).
void ListDirectory(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& subdirs) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        // symlink_status looks at the link itself, so a link to a folder lands in files. The
        // recursive walks built on this cannot loop through such a link, and DeleteDirectory
        // removes the link rather than what it points to.
        const auto status = entry.symlink_status();
        const std::string name = entry.path().filename().string();
        if (fs::is_directory(status))
            subdirs.push_back(name);
        else
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::sort(subdirs.begin(), subdirs.end());
}

void CollectMatches(const std::string& dir, std::string_view pattern, bool allDepths, std::vector<std::string>& out) {
    std::vector<std::string> files, subdirs;
    ListDirectory(dir, files, subdirs);
    // The folder's own matches come before those of its subfolders. The pattern is tested on file
    // names alone, so it does not limit which subfolders are entered.
    for (const auto& f : files)
        if (WildcardMatch(pattern, f)) out.push_back(JoinPath(dir, f));
    if (!allDepths) return;
    for (const auto& d : subdirs) CollectMatches(JoinPath(dir, d), pattern, allDepths, out);
}

// "*.png|*.jpg" gives two parts, and a pattern with no bar gives itself as one. The parts are
// views into the caller's text, which must outlive them.
std::vector<std::string_view> SplitPatterns(std::string_view pattern) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto bar = pattern.find('|', start);
        parts.push_back(pattern.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return parts;
        start = bar + 1;
    }
}

// Moves one file; across file systems by copy and delete.
void MoveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return;
    // Only a move across file systems goes on to the copy; other errors throw. Overwriting matches
    // rename, which replaces an existing file on POSIX. The source is removed last, so a failed
    // copy leaves it in place.
    if (ec != std::errc::cross_device_link) throw fs::filesystem_error("cannot move file", from, to, ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::remove(from);
}

void CollectFilesBelow(const fs::path& root, const fs::path& dir, std::vector<std::pair<std::string, std::string>>& out) {
    std::vector<std::string> files, subdirs;
    ListDirectory(dir.string(), files, subdirs);
    for (const auto& f : files) {
        const fs::path full = dir / f;
        // Entry names are relative to root, which stays fixed through the recursion: with root
        // "d", "d/sub/x.txt" is stored as "sub/x.txt". Empty folders add nothing, and links to
        // folders fail the regular-file test.
        if (fs::is_regular_file(full)) out.emplace_back(fs::relative(full, root).generic_string(), full.string());
    }
    for (const auto& d : subdirs) CollectFilesBelow(root, dir / d, out);
}

// The normalised absolute form of a destination folder, without a trailing
// separator.
std::string NormalFolder(const std::string& folder) {
    // Works on the text alone, so the folder need not exist: "out/../x/" under /w becomes "/w/x".
    // The size test in the loop keeps a lone "/" from being emptied.
    std::string text = fs::absolute(folder).lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool FileTool::IsExistDirectory(const std::string& directoryPath) { return IsDirectory(directoryPath); }

bool FileTool::IsExistFile(const std::string& filePath) { return IsFile(filePath); }

bool FileTool::IsAbsolutePath(const std::string& filePath) { return filePath.find("://") != std::string::npos; }

void FileTool::DeleteFile(const std::string& filePath) {
    if (!IsFile(filePath)) return;
    std::error_code ec;
    if (!fs::remove(filePath, ec) && ec) Logger::LogError("FileTool.DeleteFile \"" + filePath + "\": " + ec.message());
}

bool FileTool::DeleteDirectory(const std::string& directoryPath, bool recursive) {
    if (!IsDirectory(directoryPath)) return false;
    try {
        std::vector<std::string> files, subdirs;
        ListDirectory(directoryPath, files, subdirs);
        // Files directly inside go first in both modes, so a folder holding only files is removed
        // even without recursive. If subfolders remain, the plain remove throws, and the files are
        // gone by then.
        for (const auto& f : files) fs::remove(JoinPath(directoryPath, f));
        if (recursive)
            fs::remove_all(directoryPath);
        else
            fs::remove(directoryPath);
        return true;
    } catch (const std::exception& e) {
        CITADEL_FAIL(false, "FileTool.DeleteDirectory \"" + directoryPath + "\": " + e.what());
    }
}

std::optional<std::string> FileTool::CreateDirectory(const std::string& dir) {
    // Works on the part before the last slash: "a/b/c.txt" and "a/b/" both yield "a/b", while a
    // bare name or "/a" yields nullopt. The folder is returned only when this call created it, so
    // nullopt also covers one that already exists.
    const auto slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string folder = dir.substr(0, slash);
    std::error_code ec;
    if (fs::exists(folder, ec)) return std::nullopt;
    if (!fs::create_directories(folder, ec) || ec)
        CITADEL_FAIL(std::nullopt, "FileTool.CreateDirectory \"" + folder + "\": " + ec.message());
    return folder;
}

void FileTool::ClearFolder(const std::string& folderPath) {
    if (!IsDirectory(folderPath)) return;
    for (const auto& entry : fs::directory_iterator(folderPath)) fs::remove_all(entry.path());
}

void FileTool::DeleteEmptyFolder(const std::string& path) {
    if (!IsDirectory(path)) return;
    // Paths are gathered first so that nothing is removed under a running iterator. If "a" holds
    // only an empty "a/b", then "a/b" goes first and "a" is empty by its turn. The starting folder
    // is not in the list, so it stays even when empty.
    std::vector<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_directory() && !entry.is_symlink()) folders.push_back(entry.path().string());
    // Descending text order visits children before their parents.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (const auto& folder : folders)
        if (fs::is_empty(folder)) fs::remove(folder);
}

std::optional<FileTool::FileInfo> FileTool::GetFileInfo(const std::string& path) {
    // An embedded NUL would cut the path short in the system call, and the answer would then
    // describe a different file.
    if (path.empty() || path.find('\0') != std::string::npos)
        CITADEL_FAIL(std::nullopt, "FileTool.GetFileInfo: malformed path \"" + path + "\"");
    try {
        const fs::path full = fs::absolute(path).lexically_normal();
        FileInfo info;
        info.FullName = full.string();
        info.Name = full.filename().string();
        info.DirectoryName = full.parent_path().string();
        info.Extension = full.extension().string();
        std::error_code ec;
        // A missing file or a folder still gives a result, with Exists false and Length not read
        // from disk.
        info.Exists = fs::is_regular_file(full, ec);
        if (info.Exists) info.Length = static_cast<std::int64_t>(fs::file_size(full));
        return info;
    } catch (const std::exception& e) {
        CITADEL_FAIL(std::nullopt, "FileTool.GetFileInfo \"" + path + "\": " + e.what());
    }
}

std::int64_t FileTool::GetFileSize(const std::string& path) {
    // A missing file, an empty one and a failed lookup can all give 0; GetFileInfo's Exists tells
    // a missing file from an empty one.
    if (!IsFile(path)) return 0;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        citadel::engine::EngineLog::Log(path);
        CITADEL_FAIL(0, "FileTool.GetFileSize: " + ec.message());
    }
    return static_cast<std::int64_t>(size);
}

std::optional<FileTool::Bytes> FileTool::ReadBytesFromFile(const std::string& path) {
    auto text = ReadWhole(path, "ReadBytesFromFile");
    if (!text) return std::nullopt;
    return Bytes(text->begin(), text->end());
}

bool FileTool::WriteBytesToFile(const std::string& path, const Bytes& data, bool append) {
    if (path.empty()) return false;
    try {
        if (WriteWhole(path, {reinterpret_cast<const char*>(data.data()), data.size()}, append)) return true;
        CITADEL_FAIL(false, "FileTool.WriteBytesToFile cannot write \"" + path + "\"");
    } catch (const std::exception& e) {
        CITADEL_FAIL(false, "FileTool.WriteBytesToFile \"" + path + "\": " + e.what());
    }
}

std::optional<std::string> FileTool::ReadAllText(const std::string& path, std::string_view encoding) {
    if (!IsUtf8Name(encoding)) CITADEL_FAIL(std::nullopt, "FileTool.ReadAllText: unknown encoding " + std::string(encoding));
    auto text = ReadWhole(path, "ReadAllText");
    if (text && std::string_view(*text).substr(0, kBom.size()) == kBom) text->erase(0, kBom.size());
    return text;
}

std::optional<std::vector<std::string>> FileTool::ReadAllLines(const std::string& path, std::string_view encoding) {
    const auto text = ReadAllText(path, encoding);
    if (!text) return std::nullopt;
    return SplitLines(*text);
}

std::vector<std::string> FileTool::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone \n, a lone \r and the pair \r\n each end one line. "a\r\n\nb\n" gives "a", "" and
        // "b": the blank line is kept, and the final break adds no empty line.
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

bool FileTool::WriteAllText(const std::string& path, const std::string& contents, bool append,
                            std::string_view encoding) {
    // The encoding is only checked; contents are written byte for byte with no byte order mark
    // added. Unlike WriteBytesToFile, a failure returns false without a report.
    if (path.empty() || !IsUtf8Name(encoding)) return false;
    try {
        return WriteWhole(path, contents, append);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FileTool::GetFileContent(const std::string& location, const std::string& defaultText) {
    constexpr std::string_view kFileScheme = "file://";
    std::string path = location;
    if (std::string_view(path).substr(0, kFileScheme.size()) == kFileScheme) path.erase(0, kFileScheme.size());
    std::ifstream in(path, std::ios::binary);
    // Opening a folder as a stream can succeed on POSIX systems, hence the IsFile check beside the
    // stream's state. An empty file returns an empty string, not defaultText.
    if (!in || !IsFile(path)) return defaultText;
    std::ostringstream ss;
    ss << in.rdbuf();
    return in.bad() ? defaultText : std::move(ss).str();
}

bool FileTool::Copy(const std::string& soucrePath, const std::string& destPath, bool overwrite) {
    if (!IsFile(soucrePath)) CITADEL_WARN_FAIL(false, "FileTool.Copy: source file is missing: " + soucrePath);
    try {
        EnsureParent(destPath);
        // The overwrite rule is settled here, so the copy below can pass overwrite_existing in
        // both cases. The parent folder has been made by now and stays even when the copy is
        // refused.
        if (!overwrite && fs::exists(destPath))
            CITADEL_FAIL(false, "FileTool.Copy: destination exists: " + destPath);
        fs::copy_file(soucrePath, destPath, fs::copy_options::overwrite_existing);
        return true;
    } catch (const std::exception& e) {
        CITADEL_FAIL(false, "FileTool.Copy \"" + soucrePath + "\" to \"" + destPath + "\": " + e.what());
    }
}

bool FileTool::CopyFullPath(const std::string& soucrePath, const std::string& destPath, bool overwrite) {
    std::error_code ec;
    const auto from = fs::absolute(soucrePath, ec).string();
    const auto to = fs::absolute(destPath, ec).string();
    if (ec) CITADEL_FAIL(false, "FileTool.CopyFullPath: " + ec.message());
    return Copy(from, to, overwrite);
}

bool FileTool::Move(const std::string& soucrePath, const std::string& destPath) {
    const bool isDirectory = IsDirectory(soucrePath);
    if (!isDirectory && !IsFile(soucrePath))
        CITADEL_WARN_FAIL(false, "FileTool.Move: source is missing: " + soucrePath);
    try {
        std::error_code ec;
        // symlink_status makes a dangling link at destPath count as existing, so the move does not
        // replace it.
        if (fs::exists(fs::symlink_status(destPath, ec)))
            CITADEL_FAIL(false, "FileTool.Move: destination exists: " + destPath);
        // Folders move by rename alone, so a move across file systems fails for them, while files
        // have MoveFile's copy to fall back on. The destination's parent is not created here,
        // unlike in Copy.
        if (isDirectory)
            fs::rename(soucrePath, destPath);
        else
            MoveFile(soucrePath, destPath);
        return true;
    } catch (const std::exception& e) {
        CITADEL_FAIL(false, "FileTool.Move \"" + soucrePath + "\" to \"" + destPath + "\": " + e.what());
    }
}

void FileTool::ReplaceExt(const std::string& root, const std::string& old, const std::string& news) {
    const std::string suffix = "." + old;
    // Matches are collected before the first rename, so that changed names do not disturb the
    // running iterator.
    std::vector<fs::path> matches;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            matches.push_back(entry.path());
    }
    for (const auto& from : matches) {
        fs::path to = from;
        // news works with or without its dot: "lua" and ".lua" both turn "a.txt" into "a.lua", and
        // an empty news leaves "a".
        to.replace_extension(news.empty() || news.front() == '.' ? news : "." + news);
        if (fs::exists(to)) fs::remove(to);
        MoveFile(from, to);
    }
}

void FileTool::MoveFolderTo(const std::string& directorySource, const std::string& directoryTarget) {
    fs::create_directories(directoryTarget);
    std::vector<std::string> files, subdirs;
    ListDirectory(directorySource, files, subdirs);
    for (const auto& name : files) {
        const fs::path target = fs::path(directoryTarget) / name;
        // An existing target is kept as a backup: "a.txt" becomes "a.txt.bak", replacing an older
        // backup, before the source file takes its place.
        if (fs::exists(target)) {
            const fs::path backup = fs::path(directoryTarget) / (name + ".bak");
            if (fs::exists(backup)) fs::remove(backup);
            fs::rename(target, backup);
        }
        MoveFile(fs::path(directorySource) / name, target);
    }
    for (const auto& name : subdirs)
        MoveFolderTo((fs::path(directorySource) / name).string(), (fs::path(directoryTarget) / name).string());
    // By now the files have moved and each subfolder has removed itself in its own call. remove
    // throws if something is still inside, so no leftover is deleted with the folder.
    if (fs::exists(directorySource)) fs::remove(directorySource);
}

void FileTool::CopyFolderTo(const std::string& directorySource, const std::string& directoryTarget, bool isCover) {
    fs::create_directories(directoryTarget);
    std::vector<std::string> files, subdirs;
    ListDirectory(directorySource, files, subdirs);
    // Without isCover, copy_options::none makes copy_file throw at the first existing target, and
    // the files copied before it stay.
    for (const auto& name : files)
        fs::copy_file(fs::path(directorySource) / name, fs::path(directoryTarget) / name,
                      isCover ? fs::copy_options::overwrite_existing : fs::copy_options::none);
    for (const auto& name : subdirs)
        CopyFolderTo((fs::path(directorySource) / name).string(), (fs::path(directoryTarget) / name).string(),
                     isCover);
}

std::vector<std::string> FileTool::GetAllFilePaths(const std::string& dirPath, const std::string& searchPattern,
                                                   int searchOption) {
    try {
        if (IsFile(dirPath)) {
            // For a single file the pattern is plain text looked up anywhere in the path, with "*"
            // alone accepting it; wildcards and bars apply to folders.
            if (searchPattern == "*" || dirPath.find(searchPattern) != std::string::npos) return {dirPath};
            return {};
        }
        if (!IsDirectory(dirPath)) return {};
        std::vector<std::string> out;
        // Results follow the order of the patterns, and a file that matches two of them appears
        // twice. Any non-zero searchOption includes subfolders.
        for (const auto part : SplitPatterns(searchPattern)) CollectMatches(dirPath, part, searchOption != 0, out);
        return out;
    } catch (const std::exception& e) {
        CITADEL_FAIL(std::vector<std::string>{}, "FileTool.GetAllFilePaths \"" + dirPath + "\": " + e.what());
    }
}

std::vector<std::string> FileTool::GetAllFilePaths(const std::vector<std::string>& dirPaths,
                                                   const std::string& searchPattern, int searchOption) {
    std::vector<std::string> out;
    // The lists are joined in the order of dirPaths with no duplicates removed, so a folder and
    // its own subfolder, searched at all depths, repeat files.
    for (const auto& path : dirPaths) {
        auto part = GetAllFilePaths(path, searchPattern, searchOption);
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

void FileTool::CreateZipFromDirectory(const std::string& sourceDirectoryName,
                                      const std::string& destinationArchiveFileName) {
    if (!IsDirectory(sourceDirectoryName))
        throw citadel::ScriptError("CreateZipFromDirectory: no directory \"" + sourceDirectoryName + "\"");
    std::vector<std::pair<std::string, std::string>> files;
    // The list is complete before the archive is created, so a new archive placed inside the
    // source folder does not list itself.
    CollectFilesBelow(fs::path(sourceDirectoryName), fs::path(sourceDirectoryName), files);
    EnsureParent(destinationArchiveFileName);
    try {
        citadel::archive::WriteZip(destinationArchiveFileName, files);
    } catch (const citadel::archive::ArchiveError& e) {
        // Only archive errors are converted. Filesystem errors from the walk or from EnsureParent
        // arise outside this try and reach the caller unchanged.
        throw citadel::ScriptError(e.what());
    }
}

void FileTool::ExtractZipToDirectory(const std::string& sourceDirectoryName,
                                     const std::string& destinationArchiveFileName, bool isOverWrite) {
    citadel::archive::ExtractOptions options;
    options.overwrite = isOverWrite;
    options.format = citadel::archive::Format::Zip;
    try {
        // The first parameter is handed over as the archive to read, whatever its name says; the
        // second is the destination folder and is normalised first.
        citadel::archive::ExtractAll(sourceDirectoryName, NormalFolder(destinationArchiveFileName), options);
    } catch (const citadel::archive::ArchiveError& e) {
        throw citadel::ScriptError(e.what());
    }
}

}  // namespace Core
