#include "platform/engine/Culling.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/GameObject.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

// A camera at the origin looking down +Z: 90 degrees high and wide, near
// 1, far 100, so at distance d the view spans x and y in [-d, d].
class CullingTest : public EngineTest {
protected:
    CullingTest() {
        camera = GameObject::Create("Cam")->AddComponent<Camera>();
        camera->SetFieldOfView(90);
        camera->SetAspect(1);
        camera->SetNearPlane(1);
        camera->SetFarPlane(100);
    }
    Camera* camera;
};

}  // namespace

TEST_F(CullingTest, BoxesAgainstTheViewVolume) {
    struct Case {
        Vector3 center, size;
        Overlap want;
    } cases[] = {
        {{0, 0, 10}, {1, 1, 1}, Overlap::Inside},
        {{0, 0, -10}, {1, 1, 1}, Overlap::Outside},       // behind
        {{0, 0, 0.4f}, {0.2f, 0.2f, 0.2f}, Overlap::Outside},  // before the near plane
        {{0, 0, 100}, {2, 2, 2}, Overlap::Touching},      // across the far plane
        {{0, 0, 102}, {2, 2, 2}, Overlap::Outside},
        {{10.4f, 0, 10}, {1, 1, 1}, Overlap::Touching},   // across the right side
        {{11.6f, 0, 10}, {1, 1, 1}, Overlap::Outside},
        {{0, -8.4f, 10}, {1, 1, 1}, Overlap::Inside},
        {{0, -9.4f, 10}, {1, 1, 1}, Overlap::Touching},  // a corner pokes below
        {{0, 0, 0}, {4, 4, 4}, Overlap::Touching},        // holds the camera
        {{0, 0, 50}, {300, 300, 300}, Overlap::Touching}, // holds the whole volume
    };
    const ViewPlanes planes = camera->FrustumPlanes();
    for (const Case& c : cases) {
        const Bounds box(c.center, c.size);
        SCOPED_TRACE(::testing::Message() << c.center.x << "," << c.center.y << "," << c.center.z);
        EXPECT_EQ(ClassifyBox(planes, box), c.want);
        EXPECT_EQ(PlanesTouchBox(planes, box), c.want != Overlap::Outside);
        EXPECT_EQ(camera->SeesBox(box), c.want != Overlap::Outside);
    }
}

TEST_F(CullingTest, AGroupReportsOnlyShapesWhoseVisibilityChanged) {
    VisibilityGroup group;
    std::vector<std::pair<int, bool>> changes;
    group.SetOnChange([&](int index, bool visible) { changes.emplace_back(index, visible); });
    const int front = group.AddBox({{0, 0, 10}, {1, 1, 1}});
    const int behind = group.AddSphere({0, 0, -10}, 1);
    const int edge = group.AddSphere({12, 0, 10}, 1.5f);  // 12/sqrt(2) - 10/sqrt(2) = 1.41 outside the side plane
    group.Update(*camera);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{front, true}, {edge, true}}));
    EXPECT_FALSE(group.IsVisible(behind));

    changes.clear();
    group.Update(*camera);
    EXPECT_TRUE(changes.empty());

    group.SetSphere(behind, {0, 0, 5}, 1);
    group.SetBox(front, {{0, 0, -5}, {1, 1, 1}});
    group.SetEnabled(edge, false);
    group.SetSphere(edge, {0, 0, -50}, 1);  // it would leave, but it is skipped
    group.Update(*camera);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{front, false}, {behind, true}}));
    EXPECT_TRUE(group.IsVisible(edge));
    EXPECT_FALSE(group.IsVisible(99));
}
