/*
 * Checks how asset bundles open, hand out assets and unload, for packages on disk and in memory.
 * The tests build small packages with RespakBuilder, open them through AssetBundle and look at the
 * handles that come back. A background open takes two steps: a worker finishes the reading, then
 * BackgroundWork::Deliver on the main thread makes the result visible and runs callbacks. The last
 * two tests follow assets decoded into prefabs and models, and what remains of those once the
 * bundle is unloaded.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Time.h"
#include "platform/model/Model.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace citadel::bundle {
namespace {

// "main" is added first but sorts after "icons/star", so its bytes end the file; the tests that
// damage an asset rely on this by flipping the last byte.
std::string SampleBytes() {
    RespakBuilder builder("ui/main");
    builder.Add("main", "prefab", "main object");
    builder.Add("icons/star", "png", std::string(4096, '*'));
    return builder.Build();
}

// Splits the wait for a background open into two halves, so that a test can stop between finished
// and delivered.
class AssetBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ClaimMainThread();
        path = dir.Write("ui/main.respak", SampleBytes());
    }

    // BackgroundWork is shared by the whole process, so it is reset before the next test starts.
    void TearDown() override { engine::BackgroundWork::Reset(); }

    // Waits, as a deterministic frame does, for the worker to finish what was
    // asked so far (bounded, so a lost result fails instead of hanging).
    static void WaitFinished() {
        ASSERT_TRUE(engine::BackgroundWork::AwaitDue(engine::Time::frameCount() + 1, std::chrono::seconds(20)));
    }
    // Then hands the results over, as the start of a frame does.
    static void WaitDone(const BundleOpening& opening) {
        WaitFinished();
        engine::BackgroundWork::Deliver();
        ASSERT_TRUE(opening.done());
    }

    testing::TempDir dir;
    std::string path;
};

TEST_F(AssetBundleTest, FileAndMemoryOpensServeTheSameAssets) {
    auto fromFile = AssetBundle::LoadFromFile(path);
    auto fromMemory = AssetBundle::LoadFromMemory(SampleBytes());
    for (const auto& bundle : {fromFile, fromMemory}) {
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->name(), "ui/main");
        EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"icons/star", "main"}));
        auto main = bundle->LoadAsset("main");
        ASSERT_TRUE(Alive(main));
        EXPECT_EQ(main->text(), "main object");
        EXPECT_EQ(main->type(), "prefab");
        // The short name gives the same object as the full one, so repeated loads share one asset
        // instead of making copies.
        EXPECT_EQ(bundle->LoadAsset("star"), bundle->LoadAsset("icons/star"));
        EXPECT_EQ(bundle->LoadAsset("nothing"), nullptr);
        EXPECT_EQ(bundle->LoadAllAssets().size(), 2u);
    }
}

TEST_F(AssetBundleTest, MissingOrDamagedFilesDoNotOpen) {
    std::string error;
    EXPECT_EQ(AssetBundle::LoadFromFile(dir / "absent.respak", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(AssetBundle::LoadFromFile(dir.str(), &error), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromFile(dir.Write("empty.respak", ""), &error), nullptr);
    auto bytes = SampleBytes();
    // Byte 50 lies behind the header, inside the index; one flipped bit there is enough to fail
    // the index CRC.
    bytes[50] ^= 0x10;
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes, &error), nullptr);
    EXPECT_EQ(error, "index CRC mismatch");
}

TEST_F(AssetBundleTest, FifosAndDevicesAreRefusedWithoutBlocking) {
    const std::string fifo = dir / "pipe.respak";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing writes to the FIFO, so a plain blocking open for reading would hang here; /dev/zero
    // would never reach an end, and /dev/null would look like an empty file.
    for (const std::string& special : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromFile(special, &error), nullptr) << special;
        EXPECT_EQ(error, "not a regular file") << special;
    }
    // The background route must refuse the FIFO too, or the worker would stay blocked and the wait
    // would time out.
    auto request = AssetBundle::LoadFromFileAsync(fifo);
    WaitDone(*request);
    EXPECT_EQ(request->assetBundle(), nullptr);
    EXPECT_EQ(request->error(), "not a regular file");
}

TEST_F(AssetBundleTest, DamagedAssetBytesAreNeverHandedOut) {
    auto bytes = SampleBytes();
    bytes[bytes.size() - 1] ^= 0x01;  // the last asset in name order: "main"
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    // Opening succeeds because the damage is in the asset data, not in the index; this route
    // checks an asset's bytes when the asset is loaded.
    ASSERT_TRUE(bundle);
    testing::LogCapture log;
    EXPECT_EQ(bundle->LoadAsset("main"), nullptr);
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_TRUE(Alive(bundle->LoadAsset("icons/star")));
    // Of the two assets the damaged one is left out, and the other is still returned.
    EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);
}

TEST_F(AssetBundleTest, UnloadKeepingObjectsLeavesThemUsable) {
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    auto main = bundle->LoadAsset("main");
    bundle->Unload(false);
    EXPECT_FALSE(bundle->IsAlive());
    EXPECT_TRUE(Alive(main));
    EXPECT_EQ(main->text(), "main object");
    // The kept asset stays alive, yet the closed bundle neither loads nor lists it.
    EXPECT_EQ(bundle->LoadAsset("main"), nullptr);
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}

TEST_F(AssetBundleTest, UnloadWithObjectsDestroysThemForEveryHolder) {
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    auto main = bundle->LoadAsset("main");
    // A second handle to the same object: destruction is a state of the object itself, so both
    // handles see it, and bytes() can still be called and gives nothing.
    auto again = main;
    bundle->Unload(true);
    EXPECT_FALSE(Alive(main));
    EXPECT_FALSE(Alive(again));
    EXPECT_TRUE(main->bytes().empty());
    bundle->Unload(true);  // the second unload does nothing
    bundle->Unload(false);
    EXPECT_FALSE(bundle->IsAlive());
}

TEST_F(AssetBundleTest, DestroyedAssetIsLoadedAfreshOnTheNextRequest) {
    auto bundle = AssetBundle::LoadFromFile(path);
    auto first = bundle->LoadAsset("main");
    first->Destroy();
    // The bundle shares an asset it has already loaded only while that asset is alive; a destroyed
    // one is replaced by a new object.
    auto second = bundle->LoadAsset("main");
    ASSERT_TRUE(Alive(second));
    EXPECT_NE(first, second);
}

TEST_F(AssetBundleTest, AsyncOpenFinishedOnTheWorkerIsDoneOnlyOnceHandedToTheMainThread) {
    auto opening = AssetBundle::LoadFromFileAsync(path);
    bool called = false;
    opening->OnDone([&called] { called = true; });
    // The worker is done here, but nothing has been delivered, so the request must still look
    // unfinished and give no bundle.
    WaitFinished();
    EXPECT_FALSE(opening->done());
    EXPECT_FALSE(called);
    EXPECT_EQ(opening->assetBundle(), nullptr);
    engine::BackgroundWork::Deliver();
    EXPECT_TRUE(opening->done());
    EXPECT_TRUE(called);
    ASSERT_TRUE(opening->assetBundle());
    EXPECT_FLOAT_EQ(opening->progress(), 1.0f);
    EXPECT_EQ(opening->error(), "");
    EXPECT_EQ(opening->assetBundle()->LoadAsset("main")->text(), "main object");
}

TEST_F(AssetBundleTest, AsyncOpenReportsFailuresAsDoneWithoutBundle) {
    auto missing = AssetBundle::LoadFromFileAsync(dir / "absent.respak");
    auto bytes = SampleBytes();
    bytes[bytes.size() - 1] ^= 0x01;
    // A background open also checks the asset data: damage that a direct open from memory reports
    // only on loading fails the open here, with the asset named in the error.
    auto damaged = AssetBundle::LoadFromMemoryAsync(bytes);
    auto good = AssetBundle::LoadFromMemoryAsync(SampleBytes());
    WaitDone(*good);  // the wait covers every open asked so far
    EXPECT_TRUE(missing->done());
    EXPECT_TRUE(damaged->done());
    EXPECT_EQ(missing->assetBundle(), nullptr);
    EXPECT_FALSE(missing->error().empty());
    EXPECT_EQ(damaged->assetBundle(), nullptr);
    EXPECT_NE(damaged->error().find("main"), std::string::npos);
    EXPECT_NE(good->assetBundle(), nullptr);
}

TEST_F(AssetBundleTest, DroppedAsyncRequestDiscardsItsResult) {
    std::weak_ptr<BundleOpening> weak;
    {
        auto request = AssetBundle::LoadFromFileAsync(path);
        weak = request;
    }
    auto other = AssetBundle::LoadFromFileAsync(path);
    WaitDone(*other);  // the dropped one finished too
    // After delivery nothing may still own the dropped request, so the weak pointer shows whether
    // the queue kept it alive.
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace citadel::bundle

namespace citadel::bundle {

TEST(AssetPrefabTest, APrefabAssetDecodesOnceAndGoesWithItsBundle) {
    testing::LogCapture log;
    RespakBuilder builder("ui/box");
    // One root with one child, which is why objectCount is 2 below.
    builder.Add("box", "prefab", R"({"prefab": 1, "root": {"name": "Box", "children": [{"name": "Lid"}]}})");
    // An unclosed brace is not valid JSON: the asset itself still loads, and only prefab() fails,
    // with null and a log entry.
    builder.Add("broken", "prefab", "{");
    builder.Add("note", "txt", "not a prefab");
    auto bundle = AssetBundle::LoadFromMemory(builder.Build());
    ASSERT_TRUE(bundle);
    const auto box = bundle->LoadAsset("box");
    const auto prefab = box->prefab();
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(box->prefab(), prefab) << "decoded once, then shared";
    EXPECT_EQ(prefab->objectCount(), 2);
    engine::GameObject* copy = prefab->Instantiate();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->transform()->Find("Lid"), nullptr);
    EXPECT_EQ(bundle->LoadAsset("note")->prefab(), nullptr);
    EXPECT_EQ(bundle->LoadAsset("broken")->prefab(), nullptr);
    EXPECT_TRUE(log.Contains("prefab \"broken\" does not decode"));
    bundle->Unload(true);
    // The handle keeps the prefab object itself, so root() can still be asked after the template
    // is gone.
    EXPECT_EQ(prefab->root(), nullptr) << "the template went with the asset";
    EXPECT_TRUE(engine::Object::IsAlive(copy)) << "copies stay";
    // The copy outlived its bundle, so the engine is reset only after the checks on it.
    engine::ResetEngine();
}

}  // namespace citadel::bundle

namespace citadel::bundle {

TEST(AssetModelTest, AGlbAssetLoadsAsAModelOnceAndRefusedBytesAreLogged) {
    testing::LogCapture log;
    std::ifstream in(std::string(CITADEL_SOURCE_DIR) + "/content/demo/Characters/Knight/knight.glb", std::ios::binary);
    const std::string knight((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RespakBuilder builder("characters/knight");
    ASSERT_TRUE(builder.Add("knight", "glb", knight));
    // A GLB file starts with a 12-byte header and an 8-byte chunk header, so 40 bytes end 20 bytes
    // into the first chunk.
    builder.Add("broken", "glb", knight.substr(0, 40));
    auto bundle = AssetBundle::LoadFromMemory(builder.Build());
    ASSERT_TRUE(bundle);
    const auto asset = bundle->LoadAsset("knight");
    const auto model = asset->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(asset->model(), model) << "read once, then shared";
    EXPECT_EQ(model->name, "knight");
    EXPECT_EQ(model->clips.size(), 2u);
    EXPECT_EQ(bundle->LoadAsset("broken")->model(), nullptr);
    EXPECT_TRUE(log.Contains("model \"broken\" does not load"));
    bundle->Unload(true);
    EXPECT_EQ(asset->model(), nullptr);
    EXPECT_EQ(model->parts.size(), 2u) << "holders keep what they took";
}

}  // namespace citadel::bundle
