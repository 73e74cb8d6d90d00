// Small text files in the engine's temporary-cache ("Cach") or persistent
// data ("Data") folder, optionally AES-encrypted with EncryptKey.
//
// File names are relative to their folder: an empty, absolute or escaping
// name ("..", "/x", "C:x", "a\b") is refused (logged, false / nullopt) and
// nothing is touched. An encrypted write with a key that is not 32 bytes
// fails (logged, false) and writes nothing: plain text never lands where
// cipher text was asked for. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace Core::Utilities {

class OSUtil {
public:
    // The 32-byte AES-256 key of encrypted files. Empty means: take the
    // deployment's "os_util_encrypt_key" build setting at first use.
    static std::string EncryptKey;

    // Replaces the file with `content` (Base64 of AES when `encrypt`).
    // False when refused or not written.
    static bool WriteCachFile(const std::string& fileName, const std::string& content, bool encrypt = false);
    static bool WriteDataFile(const std::string& fileName, const std::string& content, bool encrypt = false);
    // The text, deciphered when `encrypt`; nullopt when missing (not
    // logged), refused, or not decipherable with the key (logged).
    static std::optional<std::string> ReadCachFile(const std::string& fileName, bool encrypt = false);
    static std::optional<std::string> ReadDataFile(const std::string& fileName, bool encrypt = false);
    static void DelCachFile(const std::string& fileName);
    static void DelDataFile(const std::string& fileName);
    static void ClearMemory();
};

}  // namespace Core::Utilities
