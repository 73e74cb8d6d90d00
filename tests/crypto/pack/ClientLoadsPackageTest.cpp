// A package made by the packaging step, read by the client's own catalogue,
// bundle loaders and string-key reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/BundleFixture.h"
#include "crypto/LoadEncString.h"
#include "crypto/pack/ContentPackage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"

namespace GameFramework {
namespace {

// Runs the tool's output through the client's readers: SetUp writes a small content tree and key
// list, Build packs them, and StartClient then reads the catalogue. Build must come first, because
// the files StartClient opens exist only after it.
class ClientLoadsPackageTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        // The string-key reader holds static state, so it is reset before and after each test to
        // keep one package's keys out of the next.
        LoadEncString::ResetForTests();
        dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() end");
        dir.Write("content/UI/Main/Main.prefab", "main screen");
        dir.Write("keys.txt", "80=EncStrings\n7=Main Camera\n");
        citadel::engine::Resources::SetRoot(dir / "pkg");
    }
    void TearDown() override {
        LoadEncString::ResetForTests();
        citadel::engine::ResetEngine();
        BundleFixture::TearDown();
    }

    void Build(bool encrypt) {
        citadel::crypto::PackageOptions options;
        options.content = dir / "content";
        options.out = dir / "pkg";
        options.server = dir / "srv";
        options.version = 3;
        options.encrypt = encrypt;
        options.changeName = encrypt;
        options.stringKeys = dir / "keys.txt";
        citadel::crypto::BuildPackage(options);
    }

    // The start-up steps of the client that read what the tool wrote.
    void StartClient() {
        BundleCfg::Init(3);
        BundleCfg::InitStreamingFile();
        // ASSERT_TRUE leaves only StartClient when it fails; the calling test records the failure
        // and runs on.
        ASSERT_TRUE(BundleCfg::InitRemoteBundleVersion(3, dir / "srv/bundle_versions.txt"));
    }
};

TEST_F(ClientLoadsPackageTest, EncryptedRenamedCopiesCatalogueAndStringKeysLoad) {
    Build(true);
    // These switches must match the encrypt and changeName options of the build, or the client
    // would look for the wrong name or skip decryption.
    AssetConst::IOS_Assets_UseXXtea = true;
    AssetConst::IOS_Assets_ChangeName = true;
    StartClient();

    EXPECT_TRUE(BundleCfg::IsStreamingBunldeValid("ui/main"));
    EXPECT_EQ(BundleCfg::GetBundleVersion("__Version"), 3u);
    // The server copy keeps its .respak name even though the packaged copy is renamed, and its
    // size is what the catalogue must list.
    EXPECT_EQ(BundleCfg::GetBundleSize("ui/main"),
              static_cast<std::int64_t>(std::filesystem::file_size(dir.path() / "srv/b_3/ui/main.respak")));
    // The request is in mixed case while the catalogue lists ui/main, so the loader has to accept
    // both spellings.
    const auto info = BundleManager::LoadBundle("UI/Main");
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "main screen");
    EXPECT_EQ(LoadEncString::GetStringKeyByIndex(7), "Main Camera");
}

TEST_F(ClientLoadsPackageTest, PlainCopiesLoadThroughTheCacheLoader) {
    Build(false);
    StartClient();
    const auto info = BundleManager::LoadBundle("Lua/Launch");
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "function GameStart() end");
}

}  // namespace
}  // namespace GameFramework
