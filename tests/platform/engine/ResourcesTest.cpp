/*
 * Covers two things: the mapping between layer names, indices and masks, and the loading of text
 * assets from a folder. The fixture points Resources at a temporary folder of its own, so each
 * resource test writes files there and loads them back. Sharing is checked by comparing the
 * returned pointers, and caching by changing a file on disk after it has been loaded.
 */
#include "EngineFixture.h"
#include "support/TempDir.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using citadel::testing::TempDir;

namespace {

class ResourcesTest : public EngineTest {
protected:
    // The folder is declared below but already exists here, since members are built before the
    // constructor body runs.
    ResourcesTest() { Resources::SetRoot(dir.str()); }
    TempDir dir;
};

}  // namespace

TEST(LayerMask, NamesAndMasksOfTheBuiltInAndNamedLayers) {
    LayerMask::ResetLayerNames();
    LayerMask::SetLayerName(8, "Ground");
    EXPECT_EQ(LayerMask::LayerIndex("UI"), 5);
    EXPECT_EQ(LayerMask::LayerIndex("Ground"), 8);
    EXPECT_EQ(LayerMask::LayerIndex("None"), -1);
    EXPECT_EQ(LayerMask::LayerName(0), "Default");
    EXPECT_EQ(LayerMask::LayerName(32), "");
    // An unknown name adds no bit; its index of -1 must not turn into a shift.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Ground", "None"}), (1 << 0) | (1 << 8));
    EXPECT_EQ(static_cast<std::uint32_t>(LayerMask::Bit(31)), 0x80000000u);  // no signed overflow
    const LayerMask mask(LayerMask::Bit(31) | LayerMask::Bit(8));
    EXPECT_TRUE(mask.Contains(31));
    EXPECT_TRUE(mask.Contains(8));
    EXPECT_FALSE(mask.Contains(0));
    // The index of an unknown layer, -1, can be asked about and is simply not contained.
    EXPECT_FALSE(mask.Contains(-1));
    // Layer names are global, so the added one is removed again for the tests that follow.
    LayerMask::ResetLayerNames();
    EXPECT_EQ(LayerMask::LayerIndex("Ground"), -1);
}

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndSharesTheAsset) {
    dir.Write("ui/atlas.json", "{\"a\":1}");
    dir.Write("streaming_file.txt", "list");
    const auto atlas = Resources::Load("ui/atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->text(), "{\"a\":1}");
    EXPECT_EQ(atlas->name(), "atlas");
    EXPECT_EQ(Resources::Load("ui/atlas"), atlas);
    EXPECT_EQ(Resources::Load("streaming_file.txt")->text(), "list");
    EXPECT_EQ(Resources::Load("ui/missing"), nullptr);
    EXPECT_EQ(Resources::Load(""), nullptr);
}

TEST_F(ResourcesTest, PathsThatLeaveTheFolderAreRefused) {
    TempDir other;
    other.Write("secret.txt", "no");
    // Three ways out: climbing to a sibling folder, an absolute path, and climbing from within a
    // subfolder. Each is expected to log one error.
    for (const std::string& path : {std::string("../") + other.path().filename().string() + "/secret",
                                   other.str() + "/secret", std::string("ui/../../x")}) {
        EXPECT_EQ(Resources::Load(path), nullptr) << path;
    }
    EXPECT_EQ(log.Count(LogKind::Error), 3u);
}

TEST_F(ResourcesTest, UnusedAssetsAreDroppedAndReloadFresh) {
    dir.Write("a.txt", "one");
    auto held = Resources::Load("a");
    // Drops only this second handle; the asset stays alive through the first.
    Resources::Load("a").reset();
    dir.Write("a.txt", "two");
    Resources::UnloadUnused();
    EXPECT_EQ(Resources::Load("a"), held);  // still held, still cached
    // Once the last handle is gone, unloading can drop the cached asset, and the next load reads
    // "two" from disk.
    held.reset();
    Resources::UnloadUnused();
    EXPECT_EQ(Resources::Load("a")->text(), "two");
}

TEST_F(ResourcesTest, WithoutAFolderSetTheyComeFromTheResourcesFolderOfTheData) {
    // Takes back the folder set by the fixture, so the root is worked out from the data folder
    // instead.
    Resources::SetRoot({});
    Application::SetDataFolder(dir.str());
    dir.Write("Resources/config/start.json", "{}");
    EXPECT_EQ(Resources::Root(), dir / "Resources");
    ASSERT_NE(Resources::Load("config/start"), nullptr);
    EXPECT_EQ(Resources::Load("config/start")->text(), "{}");
}
