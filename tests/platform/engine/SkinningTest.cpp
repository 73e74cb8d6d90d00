#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SkinCombine.h"
#include "platform/engine/Template.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using citadel::testing::ExpectNear;

namespace {

BoneInfluence On(std::uint16_t bone) { return {{bone, 0, 0, 0}, {1, 0, 0, 0}}; }
BoneInfluence Half(std::uint16_t a, std::uint16_t b) { return {{a, b, 0, 0}, {0.5f, 0.5f, 0, 0}}; }

// A skeleton "Skeleton" > "A" at (1, 0, 0) > "B" 2 up from A, bound there
// (bind poses are the inverses of those translations). Two parts:
//   part 1, bones [B, A]: (1,1,0) on A, (1,3,0) on B, (1,2,0) half each;
//   part 2, bones [A, Nope]: (2,0,0) half on A and half on a bone the
//   skeleton lacks.
class SkinningTest : public EngineTest {
protected:
    SkinningTest() {
        skeleton = GameObject::Create("Skeleton");
        a = GameObject::Create("A")->transform();
        a->SetParent(skeleton->transform(), false);
        a->SetLocalPosition({1, 0, 0});
        b = GameObject::Create("B")->transform();
        b->SetParent(a, false);
        b->SetLocalPosition({0, 2, 0});

        auto mesh1 = std::make_shared<Mesh>("part1");
        mesh1->vertices = {{1, 1, 0}, {1, 3, 0}, {1, 2, 0}};
        mesh1->influences = {On(1), On(0), Half(0, 1)};
        mesh1->bindPoses = {Matrix4x4::Translate({-1, -2, 0}), Matrix4x4::Translate({-1, 0, 0})};
        mesh1->subMeshes = {{0, 1, 2}};
        auto mesh2 = std::make_shared<Mesh>("part2");
        mesh2->vertices = {{2, 0, 0}, {2, 1, 0}, {3, 0, 0}};
        mesh2->influences = {Half(0, 1), On(0), On(0)};
        mesh2->bindPoses = {Matrix4x4::Translate({-1, 0, 0}), Matrix4x4::identity()};
        mesh2->subMeshes = {{0, 1, 2}};
        parts = {{mesh1, {"B", "A"}, {cloth}}, {mesh2, {"A", "Nope"}, {skin}}};
    }

    std::vector<Vector3> Pose(const CombinedSkin& combined) {
        auto* renderer = skeleton->AddComponent<SkinnedMeshRenderer>();
        renderer->SetSharedMesh(combined.mesh);
        renderer->SetBones(combined.bones);
        return renderer->PosedVertices();
    }

    GameObject* skeleton;
    Transform* a;
    Transform* b;
    std::shared_ptr<Material> cloth = std::make_shared<Material>("Standard", "cloth");
    std::shared_ptr<Material> skin = std::make_shared<Material>("Standard", "skin");
    std::vector<SkinnedPart> parts;
};

}  // namespace

TEST_F(SkinningTest, BonesAreMatchedByNameAndMissingOnesReported) {
    const auto all = CollectHierarchy(skeleton->transform());
    const CombinedSkin perPart = CombineSkinnedParts(parts, all);
    EXPECT_EQ(perPart.bones, (std::vector<Transform*>{b, a, a}));
    EXPECT_EQ(perPart.missingBones, std::vector<std::string>{"Nope"});
    ASSERT_EQ(perPart.mesh->bindPoses.size(), 3u);
    EXPECT_EQ(perPart.mesh->bindPoses[2], Matrix4x4::Translate({-1, 0, 0}));

    const CombinedSkin shared = CombineSkinnedParts(parts, all, {BoneSharing::Shared});
    EXPECT_EQ(shared.bones, (std::vector<Transform*>{b, a}));
    // The second part's bone 0 (A) moved to the shared slot 1.
    EXPECT_EQ(shared.mesh->influences[4].bone[0], 1);
    EXPECT_EQ(shared.mesh->Check(), "");
}

TEST_F(SkinningTest, CombinedVerticesAtAPoseMatchHandComputedPositions) {
    // A turns 90 degrees about +Z: (x, y, z) -> (-y, x, z) about A.
    a->SetLocalRotation(Quaternion::AngleAxis(90, Vector3::forward()));
    const std::vector<Vector3> want = {
        {0, 0, 0},   // A's child point (0,1,0) from A at (1,0,0)
        {-2, 0, 0},  // B sits at (-1,0,0) turned too; its point (0,1,0) goes to -X
        {-1, 0, 0},  // both bones agree on B's own position
        {1, 1, 0},   // the missing bone's half is dropped: all on A
        {0, 1, 0},
        {1, 2, 0},
    };
    for (BoneSharing sharing : {BoneSharing::PerPart, BoneSharing::Shared}) {
        const CombinedSkin combined = CombineSkinnedParts(parts, CollectHierarchy(skeleton->transform()), {sharing});
        const auto got = Pose(combined);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) ExpectNear(got[i], want[i]);
    }
}

TEST_F(SkinningTest, SubMeshesStayPerPartOrMergeByMaterial) {
    const auto all = CollectHierarchy(skeleton->transform());
    const CombinedSkin kept = CombineSkinnedParts(parts, all);
    ASSERT_EQ(kept.mesh->subMeshCount(), 2);
    EXPECT_EQ(kept.mesh->subMeshes[1], (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(kept.materials, (std::vector<std::shared_ptr<Material>>{cloth, skin}));

    parts[1].materials = {cloth};
    CombineOptions merge;
    merge.mergeByMaterial = true;
    const CombinedSkin merged = CombineSkinnedParts(parts, all, merge);
    ASSERT_EQ(merged.mesh->subMeshCount(), 1);
    EXPECT_EQ(merged.mesh->subMeshes[0], (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(merged.materials.size(), 1u);
}

TEST_F(SkinningTest, BindPosesCanComeFromTheSkeletonsCurrentPose) {
    // The skeleton stands elsewhere when assembled; parts bound at the
    // origin still land on it through bind poses taken from the skeleton.
    skeleton->transform()->SetPosition({0, 0, 5});
    CombineOptions options;
    options.bindPosesFromSkeleton = true;
    options.skeletonRoot = skeleton->transform();
    const CombinedSkin combined = CombineSkinnedParts(parts, CollectHierarchy(skeleton->transform()), options);
    const auto got = Pose(combined);
    ExpectNear(got[0], {1, 1, 5});
    ExpectNear(got[1], {1, 3, 5});
}

TEST_F(SkinningTest, QualityKeepsTheStrongestInfluences) {
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}};
    mesh.influences = {{{0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}}};
    mesh.bindPoses = {Matrix4x4::identity(), Matrix4x4::identity()};
    const std::vector<Matrix4x4> matrices = {Matrix4x4::Translate({4, 0, 0}), Matrix4x4::Translate({0, 4, 0})};
    std::vector<Vector3> out;
    SkinVertices(mesh, matrices, Matrix4x4::identity(), BonesPerVertex::Four, out);
    ExpectNear(out[0], {1, 3, 0});
    SkinVertices(mesh, matrices, Matrix4x4::identity(), BonesPerVertex::One, out);
    ExpectNear(out[0], {0, 4, 0});
}

TEST_F(SkinningTest, RendererBoundsFollowTheRootBone) {
    const CombinedSkin combined = CombineSkinnedParts(parts, CollectHierarchy(skeleton->transform()));
    auto* renderer = skeleton->AddComponent<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(combined.mesh);
    renderer->SetRootBone(a);
    // Mesh box (1..3, 0..3, 0) moved by A's (1, 0, 0).
    ExpectNear(renderer->bounds().min(), {2, 0, 0});
    ExpectNear(renderer->bounds().max(), {4, 3, 0});

    // A plain mesh renderer's box follows its object; one with nothing to
    // draw is a point at its object.
    GameObject* rock = GameObject::Create("Rock");
    rock->transform()->SetPosition({0, 0, 10});
    rock->transform()->SetLocalScale({2, 2, 2});
    auto* plain = rock->AddComponent<MeshRenderer>();
    ExpectNear(plain->bounds().center, {0, 0, 10});
    ExpectNear(plain->bounds().size, {0, 0, 0});
    rock->AddComponent<MeshHolder>()->SetSharedMesh(combined.mesh);
    ExpectNear(plain->bounds().min(), {2, 0, 10});
    ExpectNear(plain->bounds().max(), {6, 6, 10});
}

TEST_F(SkinningTest, ACloneSkinsToItsOwnBones) {
    const CombinedSkin combined = CombineSkinnedParts(parts, CollectHierarchy(skeleton->transform()));
    auto* renderer = skeleton->AddComponent<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(combined.mesh);
    renderer->SetBones(combined.bones);
    GameObject* copy = Instantiate(*skeleton);
    auto* copied = copy->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->bones()[1], copy->transform()->Find("A"));
    EXPECT_EQ(copied->sharedMesh(), combined.mesh);
}
