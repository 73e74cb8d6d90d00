/*
 * Resolves a file name inside one of two engine folders and then writes, reads or deletes that
 * file as text. The public methods only choose the folder and pass their own name along for the
 * log; the helpers in the unnamed namespace do the work. A write checks the name first, then the
 * key, then encrypts, and touches the disk last, so a failed step leaves an existing file as it
 * was. EncryptKey is the shared state: the first encrypted call fills it from the build settings
 * when it is empty.
 */
#include "util/OSUtil.h"

#include <exception>
#include <string_view>

#include "crypto/EncryptUtil.h"
#include "diagnostics/Fail.h"
#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/SafePath.h"
#include "util/Util.h"
#include "util/file/FileTool.h"

namespace Core::Utilities {

using citadel::engine::Application;

std::string OSUtil::EncryptKey;

namespace {

constexpr std::size_t kKeyBytes = 32;

// folder + "/" + fileName, or nullopt (logged) when the name is not a plain
// relative name inside the folder.
std::optional<std::string> PathIn(const std::string& folder, const std::string& fileName, std::string_view op) {
    const auto relative = citadel::engine::NormalizeRelative(fileName);
    if (!relative || relative->empty())
        CITADEL_FAIL(std::nullopt, "OSUtil.{0} refused the file name \"{1}\": it must stay inside its folder", op,
                     fileName);
    if (folder.empty()) CITADEL_FAIL(std::nullopt, "OSUtil.{0}: the folder is not set", op);
    return citadel::engine::SafeJoin(folder, *relative);
}

// The key of encrypted files, or nullopt (logged) when it is not 32 bytes.
std::optional<std::string> UsableKey(std::string_view op) {
    // A key that is already set wins over the build setting. While both are empty the setting is
    // asked again on each encrypted call, and the size check below refuses the call.
    if (OSUtil::EncryptKey.empty()) OSUtil::EncryptKey = citadel::engine::BuildSettings::Get("os_util_encrypt_key");
    if (OSUtil::EncryptKey.size() != kKeyBytes)
        CITADEL_FAIL(std::nullopt, "OSUtil.{0}: the encryption key must be {1} bytes, it has {2}", op, kKeyBytes,
                     OSUtil::EncryptKey.size());
    return OSUtil::EncryptKey;
}

bool WriteFile(const std::string& folder, const std::string& fileName, const std::string& content, bool encrypt,
               std::string_view op) {
    const auto path = PathIn(folder, fileName, op);
    if (!path) return false;
    if (!encrypt) return FileTool::WriteAllText(*path, content);
    // Plain writes have returned by now, so they work without a configured key.
    const auto key = UsableKey(op);
    if (!key) return false;
    std::string cipherText;
    try {
        cipherText = EncryptUtil::Encrypt(content, *key);
    } catch (const std::exception& e) {
        CITADEL_FAIL(false, "OSUtil.{0}: encryption failed: {1}", op, e.what());
    }
    return FileTool::WriteAllText(*path, cipherText);
}

std::optional<std::string> ReadFile(const std::string& folder, const std::string& fileName, bool encrypt,
                                    std::string_view op) {
    const auto path = PathIn(folder, fileName, op);
    if (!path) return std::nullopt;
    auto text = FileTool::ReadAllText(*path);
    // A missing file leaves here before the key is looked at, so it gives nullopt without a key
    // error in the log. A plain read returns the text as stored, even if that text is cipher text.
    if (!text || !encrypt) return text;
    const auto key = UsableKey(op);
    if (!key) return std::nullopt;
    try {
        return EncryptUtil::Decipher(*text, *key);
    } catch (const std::exception& e) {
        CITADEL_FAIL(std::nullopt, "OSUtil.{0}: \"{1}\" cannot be deciphered: {2}", op, fileName, e.what());
    }
}

void DeleteFile(const std::string& folder, const std::string& fileName, std::string_view op) {
    // There is no result to hand back: a refused name shows up only in the log, and nothing is
    // deleted.
    if (const auto path = PathIn(folder, fileName, op)) FileTool::DeleteFile(*path);
}

}  // namespace

bool OSUtil::WriteCachFile(const std::string& fileName, const std::string& content, bool encrypt) {
    return WriteFile(Application::temporaryCacheFolder(), fileName, content, encrypt, "WriteCachFile");
}

bool OSUtil::WriteDataFile(const std::string& fileName, const std::string& content, bool encrypt) {
    return WriteFile(Application::persistentFolder(), fileName, content, encrypt, "WriteDataFile");
}

std::optional<std::string> OSUtil::ReadCachFile(const std::string& fileName, bool encrypt) {
    return ReadFile(Application::temporaryCacheFolder(), fileName, encrypt, "ReadCachFile");
}

std::optional<std::string> OSUtil::ReadDataFile(const std::string& fileName, bool encrypt) {
    return ReadFile(Application::persistentFolder(), fileName, encrypt, "ReadDataFile");
}

void OSUtil::DelCachFile(const std::string& fileName) {
    DeleteFile(Application::temporaryCacheFolder(), fileName, "DelCachFile");
}

void OSUtil::DelDataFile(const std::string& fileName) {
    DeleteFile(Application::persistentFolder(), fileName, "DelDataFile");
}

void OSUtil::ClearMemory() { Util::ClearMemory(); }

}  // namespace Core::Utilities
