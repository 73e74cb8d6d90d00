/*
 * Drives the avatar through real bundles, frames and the asset manager, checking its visible state
 * and the references its bundles hold. The clip tests start from an avatar whose start-up load is
 * over, request clips, run frames until the answers arrive, and then look at the loading list, the
 * shared clip cache and the animator. The assembly tests combine the knight's body and head on one
 * skeleton and compare the result with the separate parts. Cached clips are shared by type and
 * outlive an avatar, so reference checks end with a Clear. The last test compares the committed
 * clip files with freshly generated ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "characters/ScriptBindings.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"
#include "ui/CrossTypes.h"

namespace citadel::testing {
namespace {

using engine::Animator;
using engine::Handle;
using engine::Object;
using engine::GameObject;
using engine::SkinnedMeshRenderer;
using engine::Vector3;

bool Has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Brings avatars to a known starting point, so that what a test finds loading, cached or playing
// comes from its own requests.
class AvtarTest : public AvatarFixture {
protected:
    // An avatar whose start-up load of "stand" (its bundle exists) is over,
    // playing "idle" (the state the knight's animator starts in).
    Avtar& SettledAvatar() {
        Avtar& avatar = AvatarOnKnight();
        // Waiting for the fallback clip matters: its own load would otherwise still stand in the
        // loading list and blur the checks on it.
        EXPECT_TRUE(FramesUntil([&] { return Has(avatar.cachedClipNameList(), "stand"); }));
        LoadClips(avatar, {"idle"});
        EXPECT_TRUE(avatar.PlayAnimation("idle"));
        EXPECT_TRUE(avatar.loadingAnimList.empty());
        return avatar;
    }

    // Starts all loads first so they run side by side, then asks again each frame; PreLoadAnim
    // answers true only once a clip is installed on this avatar. A clip that cannot load uses up
    // the frame limit and fails the expectation.
    void LoadClips(Avtar& avatar, const std::vector<std::string>& clips) {
        for (const auto& clip : clips) avatar.PreLoadAnim(clip);
        EXPECT_TRUE(FramesUntil([&] {
            return std::all_of(clips.begin(), clips.end(), [&](const auto& c) { return avatar.PreLoadAnim(c); });
        }));
    }

    // Every request answered (a failed one after its hold).
    bool Settled(const std::string& clip) {
        // Counts the callbacks still waiting at the manager instead of reading the avatar's list,
        // so it also works when the avatar has been destroyed or has changed its type.
        return manager->WaitingCount(Avtar::_GetAnimationPath("Knight", clip)) == 0;
    }
};

// Follows one clip through its states: the first request answers false and starts the load, a play
// request during the load joins it, and on arrival the clip is cached, installed and played
// without a further call.
TEST_F(AvtarTest, AClipGoesFromUnknownThroughLoadingToInstalledAndPlaysOnArrival) {
    Avtar& avatar = SettledAvatar();
    const std::string path = Avtar::_GetAnimationPath("Knight", "wave");
    EXPECT_EQ(path, "Animations/Knight/Animation/wave");

    EXPECT_FALSE(avatar.PreLoadAnim("wave"));
    EXPECT_EQ(avatar.loadingAnimList, std::vector<std::string>{"wave"});
    // The preload alone already marks the clip as the one to play on arrival.
    EXPECT_EQ(avatar.playLoadingAnim(), "wave");
    EXPECT_EQ(manager->WaitingCount(path), 1u);
    EXPECT_FALSE(avatar.PlayAnimation("wave"));  // under way: no second request
    EXPECT_EQ(manager->WaitingCount(path), 1u);

    ASSERT_TRUE(FramesUntil([&] { return Has(avatar.cachedClipNameList(), "wave"); }));
    EXPECT_TRUE(avatar.loadingAnimList.empty());
    EXPECT_EQ(avatar.playLoadingAnim(), "");
    EXPECT_TRUE(avatar.PreLoadAnim("wave"));
    EXPECT_EQ(avatar.currActName, "wave");
    EXPECT_EQ(avatar.animator()->CurrentState()->name, "wave");
    // The controller holds the very object kept in the cache shared by the type, not a copy of it.
    EXPECT_EQ(avatar.controller()->Installed("wave"), Avtar::GetAnimation("Knight", "wave"));
    EXPECT_NEAR(avatar.currActLength, 2.0f, 1e-5f);
    EXPECT_FALSE(avatar.currActLoop);
}

// A failed clip's name is kept in errorActName and turns requests away without touching the
// manager. Requests one to three are refused, the third also empties the name, and the fourth
// starts a new load.
TEST_F(AvtarTest, AFailedClipIsRefusedThreeTimesAndTriedAgainAtTheFourth) {
    Avtar& avatar = SettledAvatar();
    const std::string path = Avtar::_GetAnimationPath("Knight", "missing");
    EXPECT_FALSE(avatar.PreLoadAnim("missing"));
    ASSERT_TRUE(FramesUntil([&] { return avatar.errorActName == "missing"; }));
    EXPECT_TRUE(log.Contains("Knight  missing  anim  error"));
    EXPECT_EQ(avatar.currActName, "stand");  // the failed clip's stand-in
    // The failed load must leave no reference behind, or the bundle could never be swept.
    EXPECT_EQ(References(ClipBundle("missing")), 0);

    for (int refusal = 1; refusal <= 3; ++refusal) {
        EXPECT_FALSE(avatar.PreLoadAnim("missing")) << refusal;
        EXPECT_TRUE(avatar.loadingAnimList.empty()) << refusal;
        // A count of 0 shows that the refusal comes from the avatar itself and no new request went
        // out.
        EXPECT_EQ(manager->WaitingCount(path), 0u) << refusal;
    }
    EXPECT_FALSE(avatar.errorActName);
    EXPECT_FALSE(avatar.PreLoadAnim("missing"));
    EXPECT_EQ(avatar.loadingAnimList, std::vector<std::string>{"missing"});
    EXPECT_EQ(manager->WaitingCount(path), 1u);
}

// On a hidden object the request is only remembered: the answer is true because the clip is
// installed, but the animator stays on its old state until the object is shown.
TEST_F(AvtarTest, AnAnimationAskedForWhileHiddenPlaysWhenShown) {
    Avtar& avatar = SettledAvatar();
    LoadClips(avatar, {"idle", "wave"});
    avatar.PlayAnimation("idle");
    avatar.gameObject()->SetActive(false);

    EXPECT_TRUE(avatar.PlayAnimation("wave"));
    // No clip counts as current while hidden, yet GetCurAnimationName already gives the remembered
    // one.
    EXPECT_FALSE(avatar.currActName);
    EXPECT_EQ(avatar.GetCurAnimationName(), "wave");
    EXPECT_EQ(avatar.animator()->CurrentState()->name, "idle");

    // Showing plays the remembered clip within this call; no frame runs before the checks.
    avatar.gameObject()->SetActive(true);
    EXPECT_EQ(avatar.currActName, "wave");
    EXPECT_EQ(avatar.GetCurAnimationName(), "wave");
    EXPECT_EQ(avatar.animator()->CurrentState()->name, "wave");
}

// Hidden time counts for a clip that resumes. With 15 frames seen and 15 hidden at 1/30 s, 1.0 s
// of the 2 s wave has passed, giving 0.5. With 150 hidden, 5.5 s have passed, which is held at
// 1.0. Looping or replayed clips start again at 0.
TEST_F(AvtarTest, ShowingAgainReplaysOrResumesAtTheElapsedFraction) {
    struct Case {
        const char* what;
        const char* clip;
        bool replay;
        int hiddenFrames;  // of 1/30 s, after 15 frames seen
        float normalized;  // where the clip stands once shown
    };
    const Case cases[] = {
        {"resumed halfway through the two seconds", "wave", false, 15, 0.5f},
        {"resumed at its end, not past it", "wave", false, 150, 1.0f},
        {"a looping clip resumes from its start", "idle", false, 15, 0.0f},
        {"replayed from its start", "wave", true, 15, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Avtar& avatar = SettledAvatar();
        LoadClips(avatar, {"idle", "wave"});
        avatar.SetEnableReplay(c.replay);
        ASSERT_TRUE(avatar.PlayAnimation(c.clip));
        Frames(15);
        avatar.gameObject()->SetActive(false);
        // The animator's object is inactive here, so the elapsed time has to come from the
        // avatar's own reckoning when it is shown.
        Frames(c.hiddenFrames);
        avatar.gameObject()->SetActive(true);
        const auto state = avatar.animator()->CurrentState();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->name, c.clip);
        EXPECT_NEAR(state->normalizedTime, c.normalized, 1e-3f);
        // Each case builds its own knight, so replay settings and play times do not carry over;
        // the clip cache does.
        Object::DestroyNow(avatar.gameObject());
    }
}

// The cache, not the avatar, holds a clip's reference. A load that yields a clip therefore ends
// with one reference even if its avatar has died or changed type, and a load that yields none must
// give back what it took.
TEST_F(AvtarTest, EveryClipRequestGivesBackExactlyTheReferencesItTook) {
    struct Case {
        const char* what;
        const char* clip;
        std::function<void(AvtarTest&, Avtar&)> during;  // right after the request
        int cached;  // references the clip's bundle holds before Clear
    };
    const Case cases[] = {
        {"a cached clip holds one until Clear", "wave", nullptr, 1},
        {"a failed load holds none", "missing", nullptr, 0},
        {"an asset that is no clip holds none", "bad", nullptr, 0},
        {"the type changes during the load", "wave",
         [](AvtarTest&, Avtar& a) { a.SetAnimation(a.animator(), "Other"); }, 1},
        {"the avatar dies during the load", "wave", [](AvtarTest&, Avtar& a) { Object::DestroyNow(&a); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bundle = ClipBundle(c.clip);
        Avtar& avatar = SettledAvatar();
        // The during step may destroy the avatar, after which the plain reference dangles; the
        // handle then gives null instead.
        const Handle<Avtar> handle(&avatar);
        // Destroying the component leaves its game object in place, so the knight is held
        // separately for the cleanup at the end of the case.
        const Handle<GameObject> knight(avatar.gameObject());
        avatar.PreLoadAnim(c.clip);
        if (c.during) c.during(*this, avatar);
        ASSERT_TRUE(FramesUntil([&] { return Settled(c.clip); }));
        Frames(2);
        // Checked before Clear, while the cache still holds its clips; afterwards the count must
        // be 0 in every case.
        EXPECT_EQ(References(bundle), c.cached);
        EXPECT_EQ(Has(Avtar::CachedClipNames("Knight"), c.clip), c.cached == 1);
        if (Avtar* alive = handle.Get()) {
            // A load for another type is cached but not installed here.
            EXPECT_EQ(Has(alive->cachedClipNameList(), c.clip), c.cached == 1 && alive->type() == "Knight");
            EXPECT_TRUE(alive->loadingAnimList.empty());
        }
        Avtar::Clear(true);
        EXPECT_EQ(References(bundle), 0);
        EXPECT_EQ(References(ClipBundle("stand")), 0);
        Object::DestroyNow(knight.Get());
    }
}

// With the bundle already in memory the first request can answer true without a frame. The cache
// still takes its own reference, so the count goes from 2 to 1 on Clear and to 0 when the other
// holder releases.
TEST_F(AvtarTest, AClipFromABundleLoadedAlreadyIsTakenAtOnceAndCountedOnce) {
    Avtar& avatar = SettledAvatar();
    bundle::AssetPtr held;
    manager->GetAssetAsync("Animations/Knight/Animation/wave", [&](bundle::AssetPtr a) { held = a; });
    ASSERT_TRUE(FramesUntil([&] { return held != nullptr; }));
    EXPECT_TRUE(avatar.PreLoadAnim("wave"));
    EXPECT_EQ(References(ClipBundle("wave")), 2);  // the other holder's and the cache's
    Avtar::Clear(true);
    EXPECT_EQ(References(ClipBundle("wave")), 1);
    manager->ReleaseAsset("Animations/Knight/Animation/wave");
    EXPECT_EQ(References(ClipBundle("wave")), 0);
}

// The use count of a type decides what an unforced Clear may drop. One living avatar keeps it at 1
// and the clip stays; destroying the avatar brings it to 0, and the next Clear frees the clip and
// its bundle reference.
TEST_F(AvtarTest, ClearKeepsTheClipsOfTypesInUseUnlessForced) {
    Avtar& avatar = SettledAvatar();
    LoadClips(avatar, {"wave"});
    EXPECT_EQ(Avtar::GetAnimationCount("Knight"), 1);
    Avtar::Clear(false);
    EXPECT_TRUE(Has(Avtar::CachedClipNames("Knight"), "wave"));
    Object::DestroyNow(avatar.gameObject());
    EXPECT_EQ(Avtar::GetAnimationCount("Knight"), 0);
    Avtar::Clear(false);
    EXPECT_TRUE(Avtar::CachedClipNames("Knight").empty());
    EXPECT_EQ(References(ClipBundle("wave")), 0);
    EXPECT_EQ(Avtar::GetAnimationCount("Unknown"), 0);
}

// Combines the knight's parts while keeping the part renderers at hand, since their posed vertices
// are the yardstick for the combined mesh.
class AvatarAssemblyTest : public AvatarFixture {
protected:
    // Plain pointers to objects the engine owns; they are valid until a test destroys them or
    // TearDown resets the engine.
    struct Assembled {
        GameObject* root = nullptr;
        Avtar* avatar = nullptr;
        SkinnedMeshRenderer* body = nullptr;
        SkinnedMeshRenderer* head = nullptr;
    };

    // The knight's parts combined on its skeleton, posed by "wave" at 0.9 s.
    // `renamed` renames one skeleton bone after the parts took their bone
    // names, so the skeleton lacks it.
    Assembled Assemble(const std::string& renamed = {}) {
        Assembled a;
        a.root = Knight();
        a.body = a.root->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
        a.head = a.root->transform()->Find("Head")->gameObject()->GetComponent<SkinnedMeshRenderer>();
        a.avatar = a.root->AddComponent<Avtar>();
        // The false argument puts off the build. Building here would throw, as no skeleton is set
        // yet; Generate does it once for both parts below.
        a.avatar->ChangeSkinnedMesh("Body", a.body->gameObject(), false);
        a.avatar->ChangeSkinnedMesh("Head", a.head->gameObject(), false);
        // The parts have noted their bone names by now, so they still ask for the old name while
        // the skeleton only offers "Pelvis".
        if (!renamed.empty()) a.root->transform()->Find("Root/" + renamed)->SetName("Pelvis");
        a.avatar->SetSkeleton(a.root);
        a.avatar->Generate();
        auto* animator = a.root->GetComponent<Animator>();
        animator->Play("wave");
        // Advances by hand instead of running frames, so the parts and the combined mesh are read
        // in exactly the same pose.
        animator->Advance(0.9f);
        return a;
    }
};

// The expected figures are sums over both parts: 240 + 72 vertices, 2 + 1 materials and submeshes,
// 11 + 2 bones.
TEST_F(AvatarAssemblyTest, TheDemoKnightFromItsBundleCombinesIntoOneMeshThatPosesLikeItsParts) {
    const Assembled a = Assemble();
    const auto* combined = a.root->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(combined && combined->sharedMesh());
    // Body: ten boxes of 24 vertices, two materials, eleven bones; head:
    // three boxes, one material, two bones.
    EXPECT_EQ(combined->sharedMesh()->vertexCount(), 312u);
    EXPECT_EQ(combined->sharedMesh()->subMeshCount(), 3);
    EXPECT_EQ(combined->boneCount(), 13u);
    EXPECT_EQ(combined->sharedMaterials().size(), 3u);
    EXPECT_TRUE(a.avatar->missingBones().empty());
    EXPECT_FALSE(combined->updateWhenOffscreen());

    // Parts are joined in the order they were added, body before head, so the lists can be
    // compared index by index.
    std::vector<Vector3> parts = a.body->PosedVertices();
    const auto head = a.head->PosedVertices();
    parts.insert(parts.end(), head.begin(), head.end());
    const auto posed = combined->PosedVertices();
    ASSERT_EQ(posed.size(), parts.size());
    for (std::size_t i = 0; i < posed.size(); ++i) ExpectNear(posed[i], parts[i], 1e-4f);
}

// Leaving out one of 13 bones shifts the places of those after it. If the vertex weights were not
// renumbered to match, other boxes would follow the wrong bone, which the comparison below would
// show.
TEST_F(AvatarAssemblyTest, AMissingBoneIsReportedAndMovesNoOtherBonesVertices) {
    const Assembled a = Assemble("Hips");
    EXPECT_EQ(a.avatar->missingBones(), std::vector<std::string>{"Hips"});
    EXPECT_TRUE(log.Contains("no find :Hips"));
    const auto* combined = a.root->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(combined->boneCount(), 12u);

    const auto& bodyMesh = *a.body->sharedMesh();
    const auto own = a.body->PosedVertices();
    const auto posed = combined->PosedVertices();
    const std::uint16_t hips = 1;  // the body's second bone
    std::size_t compared = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (bodyMesh.influences[i].bone[0] == hips) continue;
        // The same index fits both lists because the body's vertices come first in the combined
        // mesh.
        ExpectNear(posed[i], own[i], 1e-4f);
        ++compared;
    }
    // Guards the loop itself: 240 vertices less one box of 24 leaves 216, so a skip that caught
    // too much would fail here.
    EXPECT_EQ(compared, own.size() - 24u);  // all but the hips box
}

// Weak pointers watch the combined meshes without keeping them alive, so expiry proves that the
// avatar let go of them: first on a rebuild, then on its own destruction. The renderer stays on
// the root with no mesh.
TEST_F(AvatarAssemblyTest, ACombinedMeshIsReplacedByTheNextAndFreedWithItsAvatar) {
    const Assembled a = Assemble();
    auto* combined = a.root->GetComponent<SkinnedMeshRenderer>();
    std::weak_ptr<engine::Mesh> first = combined->sharedMesh();
    a.avatar->ChangeSkinnedMesh("Head", a.head->gameObject(), true);
    EXPECT_EQ(a.avatar->skinMeshInfos().size(), 2u);  // the same name once
    EXPECT_TRUE(first.expired());
    std::weak_ptr<engine::Mesh> second = combined->sharedMesh();
    EXPECT_FALSE(second.expired());
    Object::DestroyNow(a.avatar);
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(combined->sharedMesh(), nullptr);
}

// A single part needs no combining, so the root's renderer is given the part's own mesh object.
// Such a mesh belongs to the part as well.
TEST_F(AvatarAssemblyTest, OneWholePartShowsItsOwnMesh) {
    GameObject* root = Knight();
    auto* body = root->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
    auto* avatar = root->AddComponent<Avtar>();
    // The part is recorded before the throw: it is not added again, yet Generate below finds it.
    EXPECT_THROW(avatar->ChangeSkinnedMesh("Body", body->gameObject(), true), ScriptError);  // no skeleton yet
    avatar->SetSkeleton(root);
    avatar->Generate();
    EXPECT_EQ(root->GetComponent<SkinnedMeshRenderer>()->sharedMesh(), body->sharedMesh());
    avatar->RemoveSkinMeshInfo("Body", true);
    EXPECT_TRUE(avatar->skinMeshInfos().empty());
}

// The answer tells whether the object now has a usable box: true when one is added or already
// there, false for a renderer without size, on a hidden object, or null.
TEST_F(AvatarAssemblyTest, BoxCollidersGoOnlyAroundShownRenderersWithASize) {
    const Assembled a = Assemble();
    auto* combined = a.root->GetComponent<SkinnedMeshRenderer>();
    EXPECT_TRUE(Avtar::InitBoxCollider(combined));
    const auto* box = a.root->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    ExpectNear(box->size, combined->bounds().size);
    EXPECT_TRUE(Avtar::InitBoxCollider(combined));  // has one already
    EXPECT_EQ(a.root->GetComponents<engine::BoxCollider>().size(), 1u);

    GameObject* empty = GameObject::Create("Empty");
    EXPECT_FALSE(Avtar::InitBoxCollider(empty->AddComponent<SkinnedMeshRenderer>()));  // no size
    // A hidden object is refused even though its box from before is still there.
    a.root->SetActive(false);
    EXPECT_FALSE(Avtar::InitBoxCollider(combined));
    EXPECT_FALSE(Avtar::InitBoxCollider(nullptr));
}

// The type registry starts without the avatar; registering the characters adds an entry that can
// both create the component and recognise it, and lets the engine add it by name.
TEST_F(AvatarAssemblyTest, TheUIRegistryKnowsTheAvatarOnceTheCharactersJoin) {
    Core::Utilities::CrossTypes::Reset();
    EXPECT_EQ(Core::Utilities::CrossTypes::Find("Avtar"), nullptr);
    characters::RegisterCharactersBindings();
    const auto* type = Core::Utilities::CrossTypes::Find("Avtar");
    ASSERT_TRUE(type);
    GameObject* go = GameObject::Create("Avatar");
    engine::Component* added = type->add(*go);
    ASSERT_TRUE(added);
    EXPECT_TRUE(type->matches(*added));
    EXPECT_TRUE(dynamic_cast<Avtar*>(go->AddComponent("Avtar")));
    // The registry is shared by the whole process, so it is emptied again for the tests that
    // follow.
    Core::Utilities::CrossTypes::Reset();
}

}  // namespace
}  // namespace citadel::testing

namespace citadel::testing {
namespace {

// Regenerates the clips into a temporary folder and compares them byte for byte, so a change to
// the tool needs its new output committed too. Skipped where python3 cannot be run.
TEST(DemoClips, TheCommittedClipsAreWhatTheToolWritesAndHoldOneClipEach) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const TempDir dir;
    const std::string command = "python3 " + std::string(CITADEL_SOURCE_DIR) +
                                "/tools/characters/make_demo_character.py --clips " + (dir / "clips");
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const std::string clip : {"idle", "wave", "stand"}) {
        const std::string committed = ReadSourceFile(kClipFolder + clip + "/" + clip + ".glb");
        EXPECT_EQ(dir.Read("clips/" + clip + "/" + clip + ".glb"), committed) << clip;
        const auto asset = std::make_shared<bundle::Asset>(clip, "glb", committed);
        const auto found = Avtar::ClipOf(asset, clip);
        ASSERT_TRUE(found) << clip;
        EXPECT_EQ(found->name(), clip);
        // The name does not matter when a file holds just one clip.
        EXPECT_EQ(Avtar::ClipOf(asset, "other"), found) << "a file's only clip";
        // The asset's type decides before its content: the same bytes marked as text give no clip.
        EXPECT_EQ(Avtar::ClipOf(std::make_shared<bundle::Asset>(clip, "txt", committed), clip), nullptr);
    }
}

}  // namespace
}  // namespace citadel::testing
