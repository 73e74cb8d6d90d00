/*
 * Reads Lua scripts out of a packaged bundle and checks who keeps that bundle loaded. A source
 * takes one reference when it loads; handing it to a LuaFileLoader makes the loader its owner, and
 * disposing of the loader gives that reference back. The bundle then lives on through other
 * holders and through the countdown after the last release.
 */
#include <gtest/gtest.h>

#include "assets/BundleScriptSource.h"
#include "platform/lua/LuaFileLoader.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

class BundleScriptSourceTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        BundleCfg::Init(1);
        citadel::bundle::RespakBuilder builder("lua/launch");
        builder.Add("launch", "lua", "function GameStart() end");
        builder.Add("scripts/main", "lua", "return 1");
        Package("lua/launch", builder.Build());
    }
};

TEST_F(BundleScriptSourceTest, ScriptsAreReadByBaseName) {
    const auto source = BundleScriptSource::Load("Lua/Launch");
    ASSERT_TRUE(source);
    auto loader = std::make_shared<citadel::lua::LuaFileLoader>();
    loader->AddSearchBundle("lua/launch", source);
    // The entry was added as scripts/main, so letter case in the path and extension makes no
    // difference.
    EXPECT_EQ(loader->ReadFile("Scripts/Main.LUA"), "return 1");
    EXPECT_EQ(loader->ReadFile("Launch.lua"), "function GameStart() end");
    EXPECT_FALSE(loader->ReadFile("none.lua"));
    loader->Dispose();
}

TEST_F(BundleScriptSourceTest, LoaderDisposalNeverUnloadsABundleOthersHold) {
    auto source = BundleScriptSource::Load("lua/launch");
    ASSERT_TRUE(source);
    const auto info = source->info();
    EXPECT_EQ(info->reference, 1);
    BundleManager::RetainBundle("lua/launch", 1);  // someone else's reference

    auto loader = std::make_shared<citadel::lua::LuaFileLoader>();
    loader->AddSearchBundle("lua/launch", std::move(source));
    loader->Dispose();
    loader.reset();
    // The source's reference and the extra one made 2; disposal took away just its own.
    EXPECT_EQ(info->reference, 1);
    Step(300);
    EXPECT_TRUE(info->IsLoaded());

    BundleManager::ReleaseBundle("lua/launch", 1);
    EXPECT_TRUE(info->IsLoaded());  // the grace period first
    Step(100);
    EXPECT_FALSE(info->IsLoaded());
}

TEST_F(BundleScriptSourceTest, MissingBundleGivesNoSourceAndKeepsNoReference) {
    EXPECT_EQ(BundleScriptSource::Load("lua/absent"), nullptr);
    // A failed load still leaves a record behind, so its count can be read here.
    EXPECT_EQ(BundleManager::GetBundleInfo("lua/absent", false)->reference, 0);
}

}  // namespace
}  // namespace GameFramework
