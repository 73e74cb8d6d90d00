// Map data fetched the way the client does: the "Terrains/Terrains" bundle
// through the asset manager.
#include <gtest/gtest.h>

#include "assets/AssetManager.h"
#include "assets/BundleFixture.h"
#include "battlemap/MapFixtures.h"
#include "battlemap/MapTerrain.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {
namespace {

class MapAssetsTest : public testing::BundleFixture {
protected:
    // The bundle is packed and marked as a streaming one before the asset manager is made anew, so
    // this test's manager starts with the bundle in place. MapTerrain is shared between tests and
    // is reset last.
    void SetUp() override {
        BundleFixture::SetUp();
        BundleCfg::Init(1);
        BundleCfg::_IsStreamingFileInit = true;
        const auto map = testing::MapFromPicture({"....", "....", "...."});
        citadel::bundle::RespakBuilder terrains("terrains/terrains");
        terrains.Add("terrains", "txt", "");
        terrains.Add("field", "bytes", map.terrain);
        terrains.Add("field_areaid", "bytes", map.areas);
        terrains.Add("field_obstacle", "", testing::ObstacleBytes({{1, {{0, 0}}}}));
        // The bytes form a valid one-cell zone. Only the prefab type can therefore make
        // InitSafetyArea refuse it, not the data.
        terrains.Add("model_safety", "prefab", testing::SafetyBytes(0, 0, 0, 1, 0, 0, 1, 1, "\x01"));
        Package("terrains/terrains", terrains.Build());
        BundleCfg::SetStreamingBundle("terrains/terrains", true);
        AssetManager::DestroyInstance();
        AssetManager::CreateInstance(false);
        MapTerrain::GetInstance().Reset();
    }
    // The map and the asset manager go while the bundle fixture beneath them still stands.
    void TearDown() override {
        MapTerrain::GetInstance().Reset();
        AssetManager::DestroyInstance();
        BundleFixture::TearDown();
    }
};

TEST_F(MapAssetsTest, TerrainComesFromTheTerrainsBundleAndGivesItsReferenceBack) {
    MapTerrain& terrain = MapTerrain::GetInstance();
    terrain.InitTerrain("field");
    EXPECT_TRUE(terrain.IsWalkable(citadel::engine::Vector3(1, 0, 1)));
    EXPECT_TRUE(terrain.InitObstacle("field"));             // an asset without an extension is binary text too
    EXPECT_FALSE(terrain.InitSafetyArea("model"));          // not a text asset: nothing
    EXPECT_FALSE(terrain.InitSafetyArea("absent"));
    const auto info = BundleManager::GetBundleInfo("terrains/terrains", false);
    ASSERT_TRUE(info);
    // Two loads succeeded and two failed, so a count of 0 shows that the failing paths keep no
    // reference either.
    EXPECT_EQ(info->reference, 0) << "every fetch gives its reference back";
}

}  // namespace
}  // namespace GameFramework
