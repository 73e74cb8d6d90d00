/*
 * Checks a static registry that switches game objects on and off by whether their boxes touch a
 * camera's view volume. Tests register objects with a type number and a moving flag, run a cull,
 * and then look at the objects, the registry's own lists, the pool of records and the log.
 * Registry and pool are shared by all tests, so the fixture empties them around each one.
 */
#include "characters/CameraActiveMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/ObjectPool.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"

namespace {

using Core::CameraActiveMgr;
using Core::ObjectPool;
using citadel::engine::Camera;
using citadel::engine::GameObject;
using citadel::engine::Object;
using citadel::engine::Vector3;
using Info = CameraActiveMgr::ActiveInfo;

// A camera at the origin looking along +Z, so +Z is seen and -Z is not.
class CameraActiveMgrTest : public citadel::testing::EngineTest {
protected:
    // The registry is cleared before the pool because clearing it hands its records back; the
    // other way round, the pool would not start at 0 and the pool counts would be off.
    CameraActiveMgrTest() {
        CameraActiveMgr::Clear();
        ObjectPool::Clear<Info>();
        camera = GameObject::Create("Eye")->AddComponent<Camera>();
        camera->SetAspect(1.0f);
    }
    ~CameraActiveMgrTest() override { CameraActiveMgr::Clear(); }

    static GameObject* At(const char* name, Vector3 position) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        return go;
    }
    std::size_t Registered() const { return CameraActiveMgr::_gos.size(); }

    Camera* camera = nullptr;
};

// Objects without a collider get a unit box at their position, so those at z 10 and -10 lie
// clearly inside and outside the view.
TEST_F(CameraActiveMgrTest, ACullSwitchesObjectsByWhetherTheirBoxTouchesTheViewVolume) {
    GameObject* ahead = At("Ahead", {0, 0, 10});
    GameObject* behind = At("Behind", {0, 0, -10});
    CameraActiveMgr::SetCamera(camera);
    CameraActiveMgr::AddActive(ahead, 1, false);
    CameraActiveMgr::AddActive(behind, 1, false);
    CameraActiveMgr::UpdateAll();
    EXPECT_TRUE(ahead->activeSelf());
    EXPECT_FALSE(behind->activeSelf());
    EXPECT_TRUE(CameraActiveMgr::TestPlanesAABB(Vector3(0, 0, 5)));
    EXPECT_FALSE(CameraActiveMgr::TestPlanesAABB(Vector3(0, 0, -5)));
    // The cast picks the overload for objects; null counts as not seen.
    EXPECT_FALSE(CameraActiveMgr::TestPlanesAABB(static_cast<GameObject*>(nullptr)));
}

// The limit is tested before adding: with 512 registered, the next one is refused and the log sums
// up the names held, without the refused one.
TEST_F(CameraActiveMgrTest, TheRegistrationAfterTheLimitIsRefusedWithTheNameSummary) {
    for (int i = 0; i < CameraActiveMgr::maxActive; ++i) CameraActiveMgr::AddActive(At("Tree", {0, 0, 5}), 0, false);
    EXPECT_EQ(Registered(), 512u);
    CameraActiveMgr::AddActive(At("Rock", {0, 0, 5}), 0, false);
    EXPECT_EQ(Registered(), 512u);
    EXPECT_TRUE(log.Contains("AddActive max,outprintGos=Tree-512,"));
}

// The list version logs past the limit but still takes every object. AddActive must therefore
// refuse at any count from the limit up, not just at 512 exactly.
TEST_F(CameraActiveMgrTest, AddActivesMayPassTheLimitAndAddActiveThenRefusesEveryOne) {
    std::vector<GameObject*> many;
    for (int i = 0; i < 514; ++i) many.push_back(At("Unit", {0, 0, 5}));
    CameraActiveMgr::AddActives(many, 0, false);
    EXPECT_EQ(Registered(), 514u);
    EXPECT_TRUE(log.Contains("AddActives max,outprintGos=Unit-514,"));
    CameraActiveMgr::AddActive(At("Late", {0, 0, 5}), 0, false);
    EXPECT_EQ(Registered(), 514u);
    EXPECT_TRUE(log.Contains("AddActive max,outprintGos=Unit-514,"));
}

// Walking backwards, C is registered, null is skipped, and B, already present, ends the walk, so A
// is never reached. The registry then holds B and C in that order.
TEST_F(CameraActiveMgrTest, AddActivesWalksFromTheEndAndStopsAtARegisteredObject) {
    GameObject* a = At("A", {});
    GameObject* b = At("B", {});
    GameObject* c = At("C", {});
    GameObject* gone = At("Gone", {});
    Object::DestroyNow(gone);
    CameraActiveMgr::AddActive(b, 0, false);
    CameraActiveMgr::AddActives({a, b, nullptr, c}, 0, false);
    EXPECT_TRUE(log.Contains("AddActives Exists, go=B"));
    ASSERT_EQ(Registered(), 2u);
    EXPECT_EQ(CameraActiveMgr::_gos[1].Get(), c);
}

// A repeated name moves to the place of its last registration with its full count: A, B, A, C
// gives B once, A twice, C once.
TEST_F(CameraActiveMgrTest, TheNameSummaryListsNamesByTheirLastRegistration) {
    for (const char* name : {"A", "B", "A", "C"}) CameraActiveMgr::AddActive(At(name, {}), 0, false);
    EXPECT_EQ(CameraActiveMgr::NameSummary(), "B-1,A-2,C-1,");
}

TEST_F(CameraActiveMgrTest, ADuplicateRegistrationIsLoggedAndIgnored) {
    GameObject* go = At("Twice", {});
    CameraActiveMgr::AddActive(go, 0, false);
    CameraActiveMgr::AddActive(go, 0, false);
    EXPECT_EQ(Registered(), 1u);
    EXPECT_TRUE(log.Contains("AddActive Exists, go=Twice"));
}

// The pool starts empty and four records are in use. Removal returns one, the cull returns that of
// the destroyed object, EnableType the next and Clear the last, so the count climbs from 1 to 4.
TEST_F(CameraActiveMgrTest, EveryDroppedEntryGivesItsRecordBackToThePool) {
    GameObject* removed = At("Removed", {});
    GameObject* destroyed = At("Destroyed", {});
    GameObject* switched = At("Switched", {});
    GameObject* kept = At("Kept", {});
    CameraActiveMgr::SetCamera(camera);
    CameraActiveMgr::AddActives({removed, destroyed, switched, kept}, 3, false);
    CameraActiveMgr::RemoveActive(removed);
    EXPECT_EQ(ObjectPool::Count<Info>(), 1u);
    Object::DestroyNow(destroyed);
    // Emptied so that the check below sees only what the cull logs: dropping a destroyed object is
    // silent.
    log.Clear();
    CameraActiveMgr::UpdateAll();
    EXPECT_EQ(ObjectPool::Count<Info>(), 2u);
    EXPECT_EQ(Registered(), 2u);
    EXPECT_TRUE(log.lines().empty());
    Object::DestroyNow(switched);
    CameraActiveMgr::EnableType(3, true);
    EXPECT_EQ(ObjectPool::Count<Info>(), 3u);
    CameraActiveMgr::Clear();
    EXPECT_EQ(ObjectPool::Count<Info>(), 4u);
    // A fresh registration reuses a pooled record instead of allocating.
    CameraActiveMgr::AddActive(kept, 0, false);
    EXPECT_EQ(ObjectPool::Count<Info>(), 3u);
}

// The object is in view, so a cull alone would switch it on; the switched-off type has to win.
// Switching the type on again shows the object at once, without another cull.
TEST_F(CameraActiveMgrTest, ASwitchedOffTypeStaysOffThroughCullsUntilSwitchedOn) {
    GameObject* seen = At("Seen", {0, 0, 10});
    GameObject* other = At("Other", {0, 0, 10});
    CameraActiveMgr::SetCamera(camera);
    CameraActiveMgr::AddActive(seen, 7, false);
    CameraActiveMgr::AddActive(other, 8, false);
    CameraActiveMgr::EnableType(7, false);
    CameraActiveMgr::UpdateAll();
    EXPECT_FALSE(seen->activeSelf());
    EXPECT_TRUE(other->activeSelf());
    CameraActiveMgr::EnableType(7, true);
    EXPECT_TRUE(seen->activeSelf());
}

TEST_F(CameraActiveMgrTest, UpdateCullsOnlyTheGivenType) {
    GameObject* culled = At("Culled", {0, 0, -10});
    GameObject* left = At("Left", {0, 0, -10});
    CameraActiveMgr::SetCamera(camera);
    CameraActiveMgr::AddActive(culled, 1, false);
    CameraActiveMgr::AddActive(left, 2, false);
    CameraActiveMgr::Update(1);
    EXPECT_FALSE(culled->activeSelf());
    // Also behind the camera, but never tested, so it keeps its active state.
    EXPECT_TRUE(left->activeSelf());
}

// A moving entry takes its centre from the object at each cull, while its size stays as
// registered: the collider's growth to 1000 leaves the stored 4 unchanged.
TEST_F(CameraActiveMgrTest, AMovingEntryIsTestedWhereItsObjectIsNowWithItsRegisteredSize) {
    GameObject* walker = At("Walker", {0, 0, -10});
    auto* box = walker->AddComponent<citadel::engine::BoxCollider>();
    box->size = {4, 4, 4};
    CameraActiveMgr::SetCamera(camera);
    CameraActiveMgr::AddActive(walker, 0, true);
    CameraActiveMgr::UpdateAll();
    EXPECT_FALSE(walker->activeSelf());
    box->size = {1000, 1000, 1000};
    walker->transform()->SetPosition({0, 0, 10});
    CameraActiveMgr::UpdateAll();
    EXPECT_TRUE(walker->activeSelf());
    EXPECT_EQ(CameraActiveMgr::_actives[0]->bounds.size, Vector3(4, 4, 4));
}

// The collider's centre is added to the position unscaled, (1,2,3) + (0,1,0) = (1,3,3), while its
// size is multiplied by the scale, (1,2,3) by 2 = (2,4,6). Without a collider the box is one unit
// wide.
TEST_F(CameraActiveMgrTest, TheRegisteredBoxComesFromTheColliderScaledByTheObject) {
    GameObject* go = At("Crate", {1, 2, 3});
    go->transform()->SetLocalScale({2, 2, 2});
    auto* box = go->AddComponent<citadel::engine::BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {1, 2, 3};
    const auto bounds = CameraActiveMgr::BoundsOf(*go);
    citadel::testing::ExpectNear(bounds.center, {1, 3, 3});
    citadel::testing::ExpectNear(bounds.size, {2, 4, 6});
    const auto plain = CameraActiveMgr::BoundsOf(*At("Plain", {5, 0, 0}));
    citadel::testing::ExpectNear(plain.center, {5, 0, 0});
    citadel::testing::ExpectNear(plain.size, {1, 1, 1});
}

// The fixture's camera exists but was never handed over. Both culls leave the object as it is, and
// only the first logs an error.
TEST_F(CameraActiveMgrTest, WithoutACameraACullDoesNothingAndLogsOnce) {
    GameObject* behind = At("Behind", {0, 0, -10});
    CameraActiveMgr::AddActive(behind, 0, false);
    CameraActiveMgr::UpdateAll();
    CameraActiveMgr::Update(0);
    EXPECT_TRUE(behind->activeSelf());
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Error), 1u);
}

// With no tagged camera, the one clearing to a solid colour is passed over for the fixture's. Once
// a camera tagged "MainCamera" exists, it is taken first.
TEST_F(CameraActiveMgrTest, InitSceneTakesTheMainCameraElseTheLastSkyCamera) {
    Camera* solid = GameObject::Create("Solid")->AddComponent<Camera>();
    solid->SetClearMode(citadel::engine::ClearMode::SolidColor);
    CameraActiveMgr::InitScene();
    EXPECT_EQ(CameraActiveMgr::_cameraer.Get(), camera);
    CameraActiveMgr::Clear();
    GameObject* tagged = GameObject::Create("Main");
    tagged->SetTag("MainCamera");
    Camera* main = tagged->AddComponent<Camera>();
    CameraActiveMgr::InitScene();
    EXPECT_EQ(CameraActiveMgr::_cameraer.Get(), main);
}

}  // namespace
