// The packaging step for the files of a package's streaming content folder:
// flattens the tree into file names, prefixes names with random characters,
// XOR-scrambles contents and puts a random-length filler header in front.
// Run by the content tool over a folder of built content, never by the
// client.
//
// The switches and the key are the content constants' (AssetConst
// IOS_Assets_ChangeName, IOS_Assets_UseXXtea, IOS_Assets_ChangeSize,
// XXTeaKeyStr), which the client shares. A packaged file is, in this order
// and each only when its switch is set:
//   ChangeName  stored at root/<8 random characters><its name>; the pair
//               (relative path, new name) goes into DicChangeName and the
//               size text of the relative path moves to the new name
//   UseXXtea    every byte XOR-ed with the bytes of XXTeaKeyStr (repeating)
//   ChangeSize  preceded by n in 3 decimal digits and n random characters of
//               randomChar, n drawn from randLow to randHigh - 1
//
// A second scheme keeps each file's key in its name: SealWithNameKeys stores
// every file below a folder as <key><its name> beside itself, its content
// the length-framed XXTEA encryption of the original under the key (nameCount
// random characters, zero-padded to 16 bytes as every XXTEA key is), and
// DecryptWithPath / DecryptWithFileInfo restore the original files.
//
// Random names and keys come from the cryptographic random source. A drawn
// name that exists already is drawn again until it is free; two source
// paths that flatten to one name fail the run before anything is moved.
// Failures (unreadable or unwritable files, such clashes) throw
// citadel::ScriptError; files already processed stay processed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class IOSBundleToXXTea {
public:
    static std::int32_t nameCount;   // 8: length of random name prefixes
    static std::int32_t keyCount;    // 6: length of generated scramble keys
    static std::int32_t headSizeNum; // 3: decimal digits of the filler length
    static std::string randNameStr;
    static std::string bundlePath;   // root folder of the current run
    static std::int32_t randLow;     // 100
    static std::int32_t randHigh;    // 999 (exclusive)
    // Size text per file, keyed by relative path and re-keyed by new name.
    static std::map<std::string, std::string> IOSStreamingFileSizes;
    // Relative path (with "/") -> new file name.
    static std::map<std::string, std::string> DicChangeName;
    // "0"-"9", "A"-"Z", "a"-"z".
    static const std::string& randomChar();

    // Logs "EncryptWithPath ChangeName = {0}"; with ChangeName makes `path`
    // the root and flattens the tree below it.
    static void EncryptWithPath(const std::string& path);
    // Moves every file to root + prefixStr + its name; walks every directory
    // with prefixStr + its name + "_", then deletes it.
    static void EncryptWithFileInfos(const std::vector<std::filesystem::path>& entries, const std::string& prefixStr);
    // Rewrites every file below the entries in the packaged layout.
    static void EncryptWithFileInfo(const std::vector<std::filesystem::path>& entries);
    // With ChangeName the pieces of `path` split at "/" and "\" joined by
    // "_" (ui/main/bg.png -> ui_main_bg.png); else `path` itself.
    static std::string DecryptPath(const std::string& path);

    // Encrypts every file below `path` in place under a fresh key carried in
    // its new name (<key><name>, same folder), deleting the original.
    static void SealWithNameKeys(const std::string& path);
    // Logs "DecryptWithPath path = {0}" and restores every sealed file below
    // `path` (DecryptWithFileInfo over its entries).
    static void DecryptWithPath(const std::string& path);
    // For every file below the entries whose name is longer than nameCount
    // characters: the first nameCount characters are the key, the rest the
    // original name; the content is deciphered, written under the original
    // name beside it, and the sealed file deleted. Shorter names are left
    // alone. Content that does not decipher under its key (a file that was
    // never sealed, or a damaged one) throws and stays as it is.
    static void DecryptWithFileInfo(const std::vector<std::filesystem::path>& entries);

    // AssetConst::XXTeaKeyStr = a new random text of keyCount characters.
    static void SetXXTeaKeyStr();
    // `count` characters drawn uniformly from randomChar.
    static std::string SaveRandomXXTeaKey(int count);
    // randNameStr = random text of nameCount characters; randLow =
    // 10^(headSizeNum - 1); randHigh = 10^headSizeNum - 1.
    static void SetEncryptParam();

    // The whole step over one folder: records every file's size, flattens
    // (EncryptWithPath) and rewrites every file (EncryptWithFileInfo). The
    // name and size maps are emptied first. `progress`, when given, gets a
    // line "[i/n] <file>" before each file is rewritten.
    static void Run(const std::string& root, std::function<void(const std::string&)> progress = {});

    // The filler header of `n` characters: n in headSizeNum digits, then n
    // random characters.
    static std::string MakeHeader(std::int32_t n);

private:
    static void _EncryptOneFile(const std::filesystem::path& file);
    static void _SealOneFile(const std::filesystem::path& file);
    static void _DecryptOneFile(const std::filesystem::path& file);
    static std::string _FreeName(const std::string& name);
    static std::string _RelativePath(const std::filesystem::path& file);

    // Set by Run for the length of the run.
    static std::function<void(const std::string&)> _progress;
    static std::size_t _done;
};
