#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/engine/Physics.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

class PhysicsTest : public EngineTest {
protected:
    PhysicsTest() {
        LayerMask::SetLayerName(8, "Phy");
        LayerMask::SetLayerName(9, "Water_Phy");
    }
    ~PhysicsTest() override { LayerMask::ResetLayerNames(); }

    static BoxCollider* Box(const char* name, Vector3 centre, Vector3 size, int layer) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(centre);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
};

TEST_F(PhysicsTest, DownwardCastHitsTheHighestSurfaceBelowTheOrigin) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), 0);    // top 0
    Box("table", Vector3(1, 1.5f, 1), Vector3(2, 1, 2), 0);       // top 2, x and z 0..2
    Box("ceiling", Vector3(0, 20.5f, 0), Vector3(10, 1, 10), 0);  // top 21, above the origins
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 10, 1), Vector3::down(), hit, 100));
    EXPECT_EQ(hit.point, Vector3(1, 2, 1));
    EXPECT_FLOAT_EQ(hit.distance, 8);
    EXPECT_EQ(hit.collider->name(), "table");
    // Footprint edges belong to the box.
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 10, 0), Vector3::down(), hit, 100));
    EXPECT_FLOAT_EQ(hit.point.y, 2);
    ASSERT_TRUE(Physics::Raycast(Vector3(2.01f, 10, 0), Vector3::down(), hit, 100));
    EXPECT_FLOAT_EQ(hit.point.y, 0);
    // A surface exactly at the origin is hit; farther than the length is not.
    EXPECT_TRUE(Physics::RaycastDown(Vector3(1, 2, 1), 0).has_value());
    EXPECT_FALSE(Physics::RaycastDown(Vector3(5, 10, 5), 9.5f).has_value());
}

TEST_F(PhysicsTest, LayerMasksSelectColliders) {
    Box("ground", Vector3(0, -0.5f, 0), Vector3(4, 1, 4), LayerMask::LayerIndex("Phy"));
    Box("water", Vector3(0, 0.5f, 0), Vector3(4, 1, 4), LayerMask::LayerIndex("Water_Phy"));
    const Vector3 origin(0, 50, 0);
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100, LayerMask::GetMask({"Phy"}))->point.y, 0);
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100, LayerMask::GetMask({"Water_Phy"}))->point.y, 1);
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100)->point.y, 1);
    // The bit 31 of an unknown layer selects nothing here.
    EXPECT_FALSE(Physics::RaycastDown(origin, 100, LayerMask::Bit(-1)).has_value());
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectAndLeaveWithIt) {
    BoxCollider* box = Box("crate", Vector3(0, 0, 0), Vector3(2, 2, 2), 0);
    const Vector3 origin(0, 30, 0);
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100)->point.y, 1);
    box->transform()->SetPosition(Vector3(0, 10, 0));
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100)->point.y, 11);
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::RaycastDown(origin, 100).has_value());
    box->SetEnabled(true);
    box->gameObject()->SetActive(false);
    EXPECT_EQ(Physics::ActiveColliderCount(), 0u);
    box->gameObject()->SetActive(true);
    EXPECT_EQ(Physics::ActiveColliderCount(), 1u);
    Object::DestroyNow(box->gameObject());
    EXPECT_FALSE(Physics::RaycastDown(origin, 100).has_value());
}

TEST_F(PhysicsTest, OnlyStraightDownCastsWithSaneInputsHit) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), 0);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0.1f, -1, 0), hit, 100));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::up(), hit, 100));
    EXPECT_FALSE(Physics::Raycast(Vector3(std::nanf(""), 5, 0), Vector3::down(), hit, 100));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::down(), hit, -1));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::down(), hit, std::nanf("")));
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -3, 0), hit, INFINITY));
}

}  // namespace
