// The framework's one set of file-system operations on writable storage.
// Every operation is static; writes create missing parent directories.
// Unless a declaration says otherwise, failures are caught, logged through
// Logger::LogError and turned into false, nullopt, 0 or an empty list. The
// tree and zip operations let failures through as exceptions
// (std::filesystem::filesystem_error, citadel::ScriptError), leaving the
// work already done in place.
//
// Texts are byte strings: the only text encoding is UTF-8 without a
// byte-order mark, and bytes are written and read back unchanged. An
// `encoding` parameter accepts "" (the default, meaning `utf8`) or `utf8`;
// any other name fails the operation.
//
// Safe to call from any thread; concurrent operations on the same paths are
// not coordinated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class FileTool {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The name of the default text encoding.
    static constexpr std::string_view utf8 = "utf-8";

    struct FileInfo {
        std::string FullName;       // absolute path
        std::string Name;           // file name with extension
        std::string DirectoryName;  // absolute path of the parent
        std::string Extension;      // "." + extension, or ""
        bool Exists = false;        // a file (not a directory) is there
        std::int64_t Length = 0;    // 0 unless Exists
    };

    static bool IsExistDirectory(const std::string& directoryPath);
    // False for a directory.
    static bool IsExistFile(const std::string& filePath);
    // True when the text contains "://"; no other test.
    static bool IsAbsolutePath(const std::string& filePath);

    // Deletes the file when it exists; a failure is logged.
    static void DeleteFile(const std::string& filePath);
    // False (not logged) when the directory is missing. Deletes the files
    // directly inside, then the directory: with everything below it when
    // `recursive`, else only when no subdirectory remains (false, logged).
    static bool DeleteDirectory(const std::string& directoryPath, bool recursive = true);
    // Creates the directory part of `dir` (everything before its last "/";
    // a path ending in "/" names the directory itself) and returns it;
    // nullopt when that part is empty or exists already.
    static std::optional<std::string> CreateDirectory(const std::string& dir);
    // Empties an existing directory and keeps it; nothing when missing.
    // Throws on failure.
    static void ClearFolder(const std::string& folderPath);
    // Deletes every empty subdirectory below `path` (children before their
    // parents); `path` itself stays. Throws on failure.
    static void DeleteEmptyFolder(const std::string& path);

    // nullopt (logged) when `path` is malformed (empty or holding a NUL).
    static std::optional<FileInfo> GetFileInfo(const std::string& path);
    // 0 when missing or on failure.
    static std::int64_t GetFileSize(const std::string& path);

    // nullopt when missing (not logged) or on a logged failure.
    static std::optional<Bytes> ReadBytesFromFile(const std::string& path);
    // False for an empty path. Appends (creating the file) or replaces.
    static bool WriteBytesToFile(const std::string& path, const Bytes& data, bool append = true);

    // nullopt when missing (not logged) or on a logged failure. A leading
    // byte-order mark is dropped.
    static std::optional<std::string> ReadAllText(const std::string& path, std::string_view encoding = {});
    // Lines without their "\n", "\r\n" or "\r" terminators.
    static std::optional<std::vector<std::string>> ReadAllLines(const std::string& path,
                                                                std::string_view encoding = {});
    // The lines of `text` as ReadAllLines cuts them (CR, LF or CR LF).
    static std::vector<std::string> SplitLines(std::string_view text);
    // Appends or replaces; false on failure, which is not logged.
    static bool WriteAllText(const std::string& path, const std::string& contents, bool append = false,
                             std::string_view encoding = {});

    // The text at a local location (a path or a "file://" address), or
    // `defaultText` when it cannot be read.
    static std::string GetFileContent(const std::string& location, const std::string& defaultText);

    // Copies a file, creating the destination's parent; an existing
    // destination is replaced only with `overwrite` (else false, logged).
    // A missing source is a failure: false, a warning, nothing created.
    static bool Copy(const std::string& soucrePath, const std::string& destPath, bool overwrite = true);
    // As Copy, after making both paths absolute.
    static bool CopyFullPath(const std::string& soucrePath, const std::string& destPath, bool overwrite = true);
    // Moves a directory or a file; an existing destination is a failure. A
    // missing source is a failure: false, a warning, nothing created.
    static bool Move(const std::string& soucrePath, const std::string& destPath);

    // Renames every file below `root` with extension `old` to extension
    // `news`, replacing an existing target. Throws on failure.
    static void ReplaceExt(const std::string& root, const std::string& old, const std::string& news);
    // Moves a tree into another; each replaced file survives as one ".bak".
    // Throws on failure.
    static void MoveFolderTo(const std::string& directorySource, const std::string& directoryTarget);
    // Copies a tree into another; an existing file is replaced only with
    // `isCover`, otherwise it is an error. Throws on failure.
    static void CopyFolderTo(const std::string& directorySource, const std::string& directoryTarget,
                             bool isCover = false);

    // Files of one path (a file or a directory) matching `searchPattern`
    // ("*" and "?" wildcards; "a|b" concatenates the matches of each part,
    // in pattern order). `searchOption` 0 is the top directory only, 1 all
    // depths. Files of a directory come in name order, each directory's
    // files before its subdirectories'.
    static std::vector<std::string> GetAllFilePaths(const std::string& dirPath, const std::string& searchPattern = "*",
                                                    int searchOption = 1);
    // The results for each path, concatenated in list order.
    static std::vector<std::string> GetAllFilePaths(const std::vector<std::string>& dirPaths,
                                                    const std::string& searchPattern = "*", int searchOption = 1);

    // Writes a zip of every file below the source, named relative to it.
    // Throws on failure.
    static void CreateZipFromDirectory(const std::string& sourceDirectoryName,
                                       const std::string& destinationArchiveFileName);
    // Extracts the zip `sourceDirectoryName` into the directory
    // `destinationArchiveFileName`. Entry names are normalised ("\" read as
    // "/"); an absolute name, a drive letter, a ".." segment, a link entry
    // or a target that would resolve outside the destination stops the
    // extraction with citadel::ScriptError before anything of that entry is
    // written. Existing files are skipped unless `isOverWrite`.
    static void ExtractZipToDirectory(const std::string& sourceDirectoryName,
                                      const std::string& destinationArchiveFileName, bool isOverWrite = true);
};

}  // namespace Core
