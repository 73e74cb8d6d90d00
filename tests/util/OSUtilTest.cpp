/*
 * Checks reading, writing and deleting files by name in the cache and data folders, in plain form
 * and enciphered under a 32-byte key. The fixture points both folders into a temporary directory
 * and sets the static key, then undoes both, so a test may change the key freely. Many checks look
 * at the disk through the directory object instead of through OSUtil, so what is stored is judged
 * apart from the code that reads it back. Failures show as false or an empty optional, in some
 * cases with a line in the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/OSUtil.h"

namespace {

namespace fs = std::filesystem;
using Core::Utilities::OSUtil;
using citadel::engine::Application;
using citadel::testing::LogCapture;
using citadel::testing::TempDir;

class OSUtilTest : public ::testing::Test {
protected:
    OSUtilTest() {
        Application::SetTemporaryCacheFolder(dir / "cache");
        Application::SetPersistentFolder(dir / "data");
        OSUtil::EncryptKey = "0123456789abcdef0123456789abcdef";
    }
    ~OSUtilTest() override {
        // Folders and key are static and would otherwise carry over into the next test.
        Application::Reset();
        OSUtil::EncryptKey.clear();
    }

    TempDir dir;
    LogCapture log;
};

TEST_F(OSUtilTest, PlainFilesRoundTripInBothFolders) {
    EXPECT_TRUE(OSUtil::WriteCachFile("notes/a.txt", "cache text"));
    EXPECT_TRUE(OSUtil::WriteDataFile("b.txt", "data text"));
    // The notes folder did not exist before, so writing also creates the folders in the name.
    EXPECT_EQ(dir.Read("cache/notes/a.txt"), "cache text");
    EXPECT_EQ(OSUtil::ReadCachFile("notes/a.txt"), "cache text");
    EXPECT_EQ(OSUtil::ReadDataFile("b.txt"), "data text");
    // The new text is one character shorter than the old, so a write that did not cut the file
    // would leave a letter behind.
    EXPECT_TRUE(OSUtil::WriteDataFile("b.txt", "replaced"));
    EXPECT_EQ(OSUtil::ReadDataFile("b.txt"), "replaced");
    OSUtil::DelDataFile("b.txt");
    OSUtil::DelCachFile("notes/a.txt");
    EXPECT_EQ(OSUtil::ReadDataFile("b.txt"), std::nullopt);
    EXPECT_EQ(OSUtil::ReadCachFile("notes/a.txt"), std::nullopt);
}

TEST_F(OSUtilTest, EncryptedFilesHoldCipherTextAndReadBackWithTheKey) {
    // A line break and bytes outside ASCII are included because the text must come back byte for
    // byte.
    const std::string secret = "gold=12\n\xE4\xB8\xAD";
    EXPECT_TRUE(OSUtil::WriteDataFile("s.dat", secret, true));
    const std::string stored = dir.Read("data/s.dat");
    EXPECT_EQ(stored.find("gold"), std::string::npos);
    EXPECT_EQ(OSUtil::ReadDataFile("s.dat", true), secret);
    // Without the flag the stored bytes are returned as they are.
    EXPECT_EQ(OSUtil::ReadDataFile("s.dat"), stored);

    // This key also has 32 bytes, so it passes the length rule and the failure comes from the
    // deciphering itself.
    OSUtil::EncryptKey = "another key of thirty-two bytes!";
    EXPECT_EQ(OSUtil::ReadDataFile("s.dat", true), std::nullopt);
    EXPECT_TRUE(log.Contains("cannot be deciphered"));
}

TEST_F(OSUtilTest, ReadingAMissingEncryptedFileIsNullWithoutDeciphering) {
    EXPECT_EQ(OSUtil::ReadDataFile("none.dat", true), std::nullopt);
    // An empty log shows that the absence is noticed before any deciphering is tried, as that
    // would have logged a failure.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(OSUtilTest, EncryptedWriteWithAMissingOrWrongLengthKeyWritesNothing) {
    // An older file is put in place first, because a failed write must leave existing content
    // alone as well as create nothing new.
    ASSERT_TRUE(OSUtil::WriteCachFile("k.dat", "old"));
    for (const char* key : {"", "short", "0123456789abcdef"}) {
        OSUtil::EncryptKey = key;
        // An unset EncryptKey is filled from this setting, so it gets the same unusable value;
        // otherwise the write could succeed with the setting's key.
        citadel::engine::BuildSettings::Set("os_util_encrypt_key", key);
        EXPECT_FALSE(OSUtil::WriteCachFile("k.dat", "plain secret", true)) << key;
        EXPECT_FALSE(OSUtil::WriteCachFile("new.dat", "plain secret", true)) << key;
        EXPECT_EQ(dir.Read("cache/k.dat"), "old");
        EXPECT_FALSE(fs::exists(dir / "cache/new.dat"));
    }
    EXPECT_TRUE(log.Contains("must be 32 bytes"));
}

TEST_F(OSUtilTest, TheDeploymentKeyIsUsedWhenNoneIsSet) {
    OSUtil::EncryptKey.clear();
    citadel::engine::BuildSettings::Set("os_util_encrypt_key", "fedcba9876543210fedcba9876543210");
    EXPECT_TRUE(OSUtil::WriteDataFile("d.dat", "x", true));
    // The write copies the setting into EncryptKey, so the read that follows deciphers with the
    // same key.
    EXPECT_EQ(OSUtil::EncryptKey, "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(OSUtil::ReadDataFile("d.dat", true), "x");
}

TEST_F(OSUtilTest, FileNamesThatLeaveTheirFolderAreRefused) {
    // The file lies one level above the data folder, exactly where "../outside.txt" would lead.
    dir.Write("outside.txt", "keep");
    // The names climb directly, climb after going down, start at the root, name a drive, use
    // backslashes, or name no file within the folder.
    for (const char* name : {"../outside.txt", "a/../../outside.txt", "/tmp/x.txt", "C:x.txt", "..\\outside.txt",
                             "", "."}) {
        EXPECT_FALSE(OSUtil::WriteDataFile(name, "overwritten")) << name;
        EXPECT_EQ(OSUtil::ReadDataFile(name), std::nullopt) << name;
        OSUtil::DelDataFile(name);
    }
    // Still unchanged after writes, reads and deletes under every name in the list.
    EXPECT_EQ(dir.Read("outside.txt"), "keep");
    EXPECT_TRUE(log.Contains("refused the file name"));
}

}  // namespace
