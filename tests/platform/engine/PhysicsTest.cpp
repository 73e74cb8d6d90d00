/*
 * Checks ray casts against axis-aligned box colliders whose faces lie at round coordinates, so hit
 * points, distances and normals can be computed by hand. Boxes are created through one helper and
 * found by static queries, which filter by layer mask and follow the position, enabled state and
 * lifetime of the owning object. Special attention goes to edges, rays starting inside a box,
 * invalid input, and agreement between straight-down and general rays.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/engine/Physics.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

class PhysicsTest : public EngineTest {
protected:
    // Layer names are static state shared by all tests in the process, so the destructor resets
    // them to keep these two from leaking into other tests.
    PhysicsTest() {
        LayerMask::SetLayerName(8, "Phy");
        LayerMask::SetLayerName(9, "Water_Phy");
    }
    ~PhysicsTest() override { LayerMask::ResetLayerNames(); }

    // Places a box by its centre, so its top is centre.y plus half of size.y: a floor at -0.5 with
    // height 1 has its top at 0. The collider lives on a new object and goes away with it.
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
    // From y = 10 the table top at 2 is 8 away and comes before the floor at 0. The ceiling lies
    // wholly above the origin and must not count.
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 10, 1), Vector3::down(), hit, 100));
    EXPECT_EQ(hit.point, Vector3(1, 2, 1));
    EXPECT_FLOAT_EQ(hit.distance, 8);
    EXPECT_EQ(hit.collider->name(), "table");
    // Footprint edges belong to the box.
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 10, 0), Vector3::down(), hit, 100));
    EXPECT_FLOAT_EQ(hit.point.y, 2);
    // Just 0.01 past the table's edge at x = 2 the ray falls through to the floor.
    ASSERT_TRUE(Physics::Raycast(Vector3(2.01f, 10, 0), Vector3::down(), hit, 100));
    EXPECT_FLOAT_EQ(hit.point.y, 0);
    // A surface exactly at the origin is hit; farther than the length is not.
    EXPECT_TRUE(Physics::RaycastDown(Vector3(1, 2, 1), 0).has_value());
    // The floor is 10 below this origin, so a length of 9.5 ends half a unit short of it.
    EXPECT_FALSE(Physics::RaycastDown(Vector3(5, 10, 5), 9.5f).has_value());
}

TEST_F(PhysicsTest, LayerMasksSelectColliders) {
    // The ground fills y -1 to 0 and the water y 0 to 1 over the same area. Each mask alone
    // therefore gives its own top, 0 or 1, and a cast without a mask meets the water first.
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
    // The crate is 2 high, so its top is 1 above its centre: moving the centre to y = 10 puts the
    // surface at 11 with no further call to update the collider.
    box->transform()->SetPosition(Vector3(0, 10, 0));
    EXPECT_FLOAT_EQ(Physics::RaycastDown(origin, 100)->point.y, 11);
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::RaycastDown(origin, 100).has_value());
    box->SetEnabled(true);
    // The component itself stays enabled here. An inactive object is enough to take its collider
    // out of the active count, and reactivation puts it back.
    box->gameObject()->SetActive(false);
    EXPECT_EQ(Physics::ActiveColliderCount(), 0u);
    box->gameObject()->SetActive(true);
    EXPECT_EQ(Physics::ActiveColliderCount(), 1u);
    Object::DestroyNow(box->gameObject());
    EXPECT_FALSE(Physics::RaycastDown(origin, 100).has_value());
}

TEST_F(PhysicsTest, RaysInEveryDirectionHitTheNearestFaceTheyEnter) {
    // A box on each side of the origin, each 1 wide, its near face 2 to 7 away.
    Box("east", Vector3(2.5f, 0, 0), Vector3::one(), 0);
    Box("west", Vector3(-3.5f, 0, 0), Vector3::one(), 0);
    Box("up", Vector3(0, 4.5f, 0), Vector3::one(), 0);
    Box("down", Vector3(0, -5.5f, 0), Vector3::one(), 0);
    Box("north", Vector3(0, 0, 6.5f), Vector3::one(), 0);
    Box("south", Vector3(0, 0, -7.5f), Vector3::one(), 0);
    struct Case {
        Vector3 direction;
        const char* collider;
        float distance;
    };
    // The distances run from 2 to 7, so a mixed-up axis or sign would give a wrong number as well
    // as a wrong name. The forward direction is three units long on purpose: its distance is still
    // 6, measured in world units and not in multiples of the direction.
    const Case cases[] = {
        {Vector3::right(), "east", 2},  {Vector3::left(), "west", 3},     {Vector3::up(), "up", 4},
        {Vector3::down(), "down", 5},   {Vector3::forward() * 3, "north", 6}, {Vector3::back(), "south", 7},
    };
    for (const Case& c : cases) {
        const auto hit = Physics::Raycast(Vector3::zero(), c.direction, 100);
        ASSERT_TRUE(hit.has_value()) << c.collider;
        EXPECT_EQ(hit->collider->name(), c.collider);
        EXPECT_FLOAT_EQ(hit->distance, c.distance) << c.collider;
        EXPECT_EQ(hit->point, c.direction.normalized() * c.distance) << c.collider;
        EXPECT_EQ(hit->normal, c.direction.normalized() * -1.0f) << c.collider;
        // A ray 0.01 shorter than the distance to the face must miss, which ties the length limit
        // to the same units as the reported distance.
        EXPECT_FALSE(Physics::Raycast(Vector3::zero(), c.direction, c.distance - 0.01f).has_value()) << c.collider;
    }
}

TEST_F(PhysicsTest, ObliqueRaysEnterTopsAndSidesAndMasksSkipBoxesInTheWay) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), 0);             // top 0
    Box("wall", Vector3(2.5f, 1, 0), Vector3(1, 2, 10), 8);                 // x 2..3, y 0..2
    const Vector3 origin(-5, 5, 0);
    const Vector3 diagonal(1, -1, 0);
    // Falling 5 while moving 5 sideways, the ray lands at the origin after 5 times the square root
    // of 2. The wall begins at x = 2, beyond that point. An infinite length is valid.
    auto onFloor = Physics::Raycast(origin, diagonal, INFINITY);
    ASSERT_TRUE(onFloor);
    EXPECT_EQ(onFloor->collider->name(), "floor");
    EXPECT_EQ(onFloor->point, Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(onFloor->distance, 5 * std::sqrt(2.0f));
    EXPECT_EQ(onFloor->normal, Vector3::up());

    const Vector3 shallow(4, -1, 0);  // reaches x = 2 at y = 1.25
    auto onWall = Physics::Raycast(Vector3(-3, 2, 0), shallow, 100);
    ASSERT_TRUE(onWall);
    EXPECT_EQ(onWall->collider->name(), "wall");
    // The ray drops 1 for every 4 across. The 5 units from x = -3 to 2 cost 1.25, so it meets the
    // wall's side at 2 - 1.25 = 0.75.
    EXPECT_EQ(onWall->point, Vector3(2, 0.75f, 0));
    EXPECT_EQ(onWall->normal, Vector3::left());
    // With the wall's layer masked out, the ray drops its full 2 over 8 units and lands at x = 5,
    // exactly on the floor's edge, which still belongs to the box.
    auto past = Physics::Raycast(Vector3(-3, 2, 0), shallow, 100, ~LayerMask::Bit(8));
    ASSERT_TRUE(past);
    EXPECT_EQ(past->collider->name(), "floor");
    EXPECT_EQ(past->point, Vector3(5, 0, 0));
}

TEST_F(PhysicsTest, ARayStartingInsideABoxMissesItButNotWhatLiesBeyond) {
    Box("fog", Vector3(0, 0, 0), Vector3(4, 4, 4), 0);
    Box("rock", Vector3(10, 0, 0), Vector3(2, 2, 2), 0);
    // The start at x = 1 is inside the fog, which spans -2 to 2, and leaving a box is not a hit.
    // The rock's near face is at x = 9, hence the distance of 8.
    const auto hit = Physics::Raycast(Vector3(1, 0, 0), Vector3::right(), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->name(), "rock");
    EXPECT_FLOAT_EQ(hit->distance, 8);
    EXPECT_FALSE(Physics::Raycast(Vector3(1, 0, 0), Vector3::left(), 100).has_value());
    // A face the ray starts on is entered at distance 0.
    EXPECT_FLOAT_EQ(Physics::Raycast(Vector3(9, 0, 0), Vector3::right(), 100)->distance, 0);
}

TEST_F(PhysicsTest, NearlyStraightDownRaysAgreeWithTheDownwardShortcut) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), 0);
    Box("table", Vector3(1, 1.5f, 1), Vector3(2, 1, 2), 0);
    Box("step", Vector3(-2, 0.25f, 3), Vector3(3, 0.5f, 1), 8);
    // Off the boxes' edges: a slanted ray along an edge leaves the box at once.
    for (float x = -6.25f; x <= 6; x += 0.5f) {
        // Origins fall on quarter values such as 0.25 and 0.75, while the box edges lie on whole
        // or half numbers, so no ray runs along an edge. The grid reaches past the floor's edge at
        // 5, so misses are compared too.
        for (float z = -6.25f; z <= 6; z += 0.5f) {
            const Vector3 origin(x, 10, z);
            const auto down = Physics::Raycast(origin, Vector3::down(), 100);
            // The tiny z component makes the direction differ from exact down, yet over 10 units
            // it is far too small to move the hit.
            const auto general = Physics::Raycast(origin, Vector3(0, -1, 1e-30f), 100);
            ASSERT_EQ(down.has_value(), general.has_value()) << x << "," << z;
            // Both casts agree that nothing was hit, and the comparisons below would dereference
            // empty results.
            if (!down) continue;
            EXPECT_EQ(down->collider, general->collider) << x << "," << z;
            EXPECT_FLOAT_EQ(down->point.y, general->point.y) << x << "," << z;
        }
    }
}

TEST_F(PhysicsTest, DegenerateCastsAnswerNoHitAndLeaveTheHitAlone) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), 0);
    const float nan = std::nanf("");
    struct Case {
        Vector3 origin;
        Vector3 direction;
        float length;
    };
    // Covers a zero direction, NaN or infinity in a direction, NaN in an origin, a negative or NaN
    // length, and a valid ray that points away from the floor.
    const Case cases[] = {
        {{0, 5, 0}, Vector3::zero(), 100},     {{0, 5, 0}, {nan, -1, 0}, 100}, {{0, 5, 0}, {INFINITY, -1, 0}, 100},
        {{nan, 5, 0}, Vector3::down(), 100},   {{nan, 5, 0}, {1, -1, 0}, 100}, {{0, 5, 0}, Vector3::down(), -1},
        {{0, 5, 0}, {1, -1, 0}, nan},          {{0, 5, 0}, Vector3::up(), 100},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // A marker value: if a failed cast wrote to the caller's hit, the 42 would change.
        hit.distance = 42;
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit, c.length));
        EXPECT_EQ(hit.distance, 42);
    }
    // The counterpart to the rejected cases: a direction that is not of unit length and an
    // infinite length are both accepted.
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -3, 0), hit, INFINITY));
}

}  // namespace
