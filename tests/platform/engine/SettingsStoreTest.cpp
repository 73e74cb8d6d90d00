#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/engine/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using citadel::engine::SettingsStore;
using citadel::testing::TempDir;

namespace {

// Opens the store at `path` in a child process, runs `work` on it and kills
// the child with SIGKILL while the store is still open: no destructor, no
// checkpoint, no clean close.
template <class F>
void RunAndKill(const std::string& path, F work) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SettingsStore store(path);
        work(store);
        raise(SIGKILL);
        _exit(1);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace

TEST(SettingsStore, EverySavedKeySurvivesTheProcessBeingKilled) {
    TempDir dir;
    const std::string path = dir / "prefs/settings.db";
    RunAndKill(path, [](SettingsStore& store) {
        store.SetInt("count", 41);
        store.SetInt("count", 42);
        store.SetFloat("volume", 0.75f);
        store.SetString("name", "\xE4\xB8\xAD text");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        for (int i = 0; i < 200; ++i) store.SetInt("k" + std::to_string(i), i);
    });
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));  // the values were only in the log

    SettingsStore reopened(path);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(reopened.GetInt("count"), 42);
    EXPECT_EQ(reopened.GetFloat("volume"), 0.75f);
    EXPECT_EQ(reopened.GetString("name"), "\xE4\xB8\xAD text");
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_EQ(reopened.GetInt("k199"), 199);
}

TEST(SettingsStore, AKeyReadAsAnotherKindGivesTheDefault) {
    TempDir dir;
    SettingsStore store(dir / "s.db");
    store.SetString("k", "text");
    EXPECT_EQ(store.GetInt("k", 7), 7);
    store.SetInt("k", 3);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetInt("k"), 3);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("k"));
}

TEST(SettingsStore, AnUnopenableFileLeavesAWorkingStoreInMemory) {
    TempDir dir;
    dir.Write("file", "x");
    citadel::testing::LogCapture log;
    SettingsStore store(dir / "file/settings.db");  // its folder is a file
    EXPECT_FALSE(store.ok());
    EXPECT_TRUE(log.Contains("settings are kept in memory only"));
    store.SetInt("a", 1);
    EXPECT_EQ(store.GetInt("a"), 1);
}
