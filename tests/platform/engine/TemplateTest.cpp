/*
 * Checks how object trees are copied, both from live objects and from prefabs decoded out of JSON.
 * A copy is built whole, its references are remapped, and only then does Awake run; the Linker
 * component records what it sees at that moment so the tests can prove the order. A decoded prefab
 * stays dormant until it is instantiated, and a refused one must leave no objects. The fixture
 * registers the engine's component types and empties Linker's shared list before each test.
 */
#include "platform/engine/Template.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentTypes.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneManager.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

// Holds a reference to another object and notes, when it awakes, what it
// finds: the reference's name and whether the tree below its object is
// complete.
class Linker : public Component {
public:
    Handle<GameObject> other;
    std::string seenOther;
    // Stays -1 until Awake runs, so a Linker that never woke can't be mistaken for one in a tree
    // without children.
    int seenChildren = -1;
    // Shared by all Linkers, originals and copies alike, in the order they awake; it outlives a
    // test and so must be cleared.
    static inline std::vector<std::string> awoken;

    // The lambda hands over only the reference. What the copy has seen must come from its own
    // Awake, or the order checks would prove nothing.
    std::shared_ptr<Component> CopyForClone() const override {
        return CopyAs<Linker>([this](Linker& copy) { copy.other = other; });
    }
    // A target inside the copied tree becomes its copy, and one outside is kept as it is.
    void RemapReferences(const CloneMap& map) override { other = map.Map(other); }

protected:
    // The suffix is added only when both objects share a root, which tells a remapped reference
    // from one that still points into the original tree. The child count covers the root's direct
    // children only.
    void Awake() override {
        seenOther = other ? other->name() + (other->transform()->root() == transform()->root() ? " (same tree)" : "")
                          : "none";
        seenChildren = transform()->root()->childCount();
        awoken.push_back(name());
    }
};

// Leaves CopyForClone alone, so a clone has to go on without this component and log that it did.
class NoCopy : public Component {};

class TemplateTest : public EngineTest {
protected:
    TemplateTest() {
        Linker::awoken.clear();
        RegisterEngineComponentTypes();
    }
};

}  // namespace

TEST_F(TemplateTest, InstantiateCopiesTheTreeAndRemapsReferencesInsideIt) {
    GameObject* outside = GameObject::Create("Outside");
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(a->transform());
    a->transform()->SetLocalPosition({1, 2, 3});
    b->SetTag("Leaf");
    b->SetLayer(5);
    b->SetActive(false);
    // One reference points inside the tree and the next one outside it, to cover both outcomes of
    // the remapping.
    root->AddComponent<Linker>()->other = b;
    a->AddComponent<Linker>()->other = outside;
    auto* renderer = a->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<Material>("Unlit"));
    // Goes through material() so that the renderer holds its own changed material; the copy must
    // then carry 0.5 in yet another one.
    renderer->material()->SetFloat("_Alpha", 0.5f);
    root->AddComponent<NoCopy>();
    // Drops whatever the originals noted, so that the list below holds copies only.
    Linker::awoken.clear();

    GameObject* copy = Instantiate(*root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Root");
    Transform* copyA = copy->transform()->Find("A");
    Transform* copyB = copy->transform()->Find("A/B");
    ASSERT_TRUE(copyA && copyB);
    EXPECT_EQ(copyA->localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(copyB->gameObject()->tag(), "Leaf");
    EXPECT_EQ(copyB->gameObject()->layer(), 5);
    EXPECT_FALSE(copyB->gameObject()->activeSelf());
    EXPECT_EQ(copy->GetComponent<Linker>()->other.Get(), copyB->gameObject()) << "inside the tree: the copy";
    EXPECT_EQ(copyA->gameObject()->GetComponent<Linker>()->other.Get(), outside) << "outside the tree: the same";
    EXPECT_EQ(copy->GetComponent<NoCopy>(), nullptr);
    EXPECT_TRUE(log.Contains("NoCopy has no copy rule"));
    // The copy's renderer has its own material, not the original's.
    auto* copyRenderer = copyA->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_NE(copyRenderer->sharedMaterial(), renderer->sharedMaterial());
    EXPECT_FLOAT_EQ(copyRenderer->sharedMaterial()->GetFloat("_Alpha"), 0.5f);
    // Awake ran once the whole tree was there, with references remapped.
    EXPECT_EQ(Linker::awoken, (std::vector<std::string>{"Root", "A"}));
    // Had Awake run before the remapping, the reference would still be the original B, under
    // another root, and the suffix would be missing.
    EXPECT_EQ(copy->GetComponent<Linker>()->seenOther, "B (same tree)");
    // Root has one direct child, A; B sits below A and isn't counted.
    EXPECT_EQ(copy->GetComponent<Linker>()->seenChildren, 1);
}

TEST_F(TemplateTest, InstantiateUnderAParentKeepsLocalPlacementAndCopiesComponentSettings) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    GameObject* original = GameObject::Create("Cam");
    original->transform()->SetPosition({0, 5, 0});
    auto* cam = original->AddComponent<Camera>();
    cam->SetFieldOfView(40);
    cam->SetCullMask(1 << 5);
    auto* source = original->AddComponent<AudioSource>();
    source->SetVolume(0.25f);
    source->SetLoop(true);
    source->SetSpatial(true);
    source->SetFarDistance(40);
    // Passing a component copies its whole object, the AudioSource included, and returns the
    // matching component of the copy.
    Camera* copy = Instantiate(*cam, parent->transform());
    ASSERT_NE(copy, nullptr);
    const auto* sourceCopy = copy->gameObject()->GetComponent<AudioSource>();
    ASSERT_NE(sourceCopy, nullptr);
    EXPECT_FLOAT_EQ(sourceCopy->volume(), 0.25f);
    EXPECT_TRUE(sourceCopy->loop());
    EXPECT_TRUE(sourceCopy->spatial());
    EXPECT_FLOAT_EQ(sourceCopy->farDistance(), 40);
    EXPECT_FALSE(sourceCopy->isPlaying()) << "settings are copied, not playback";
    EXPECT_NE(copy, cam);
    EXPECT_FLOAT_EQ(copy->fieldOfView(), 40);
    EXPECT_EQ(copy->cullMask(), 1 << 5);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    // The original's local position (0, 5, 0) is kept under a parent at (10, 0, 0), which gives
    // (10, 5, 0) in the world.
    EXPECT_EQ(copy->transform()->position(), Vector3(10, 5, 0));
}

TEST_F(TemplateTest, PrefabDecodesFieldsAndReferencesAndStaysDormant) {
    const auto prefab = Prefab::Decode(R"({
        "prefab": 1,
        "root": {
            "name": "Rig", "layer": "UI", "position": [0, 1, 0],
            "components": [{"type": "PostEffectLayer", "fields": {"trigger": {"ref": "Eye"}, "volumeMask": 4294967295}}],
            "children": [{
                "name": "Eye", "tag": "MainCamera", "rotation": [0, 90, 0],
                "components": [{"type": "Camera", "enabled": true,
                                "fields": {"projection": "orthographic", "orthoHalfHeight": 3,
                                           "viewport": [0, 0, 0.5, 1], "clearMode": "depthOnly", "hdr": true}}]
            }]
        }
    })");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->objectCount(), 2);
    // The template holds a camera tagged MainCamera, so a lookup that finds none shows the
    // template is kept out of the running engine.
    EXPECT_EQ(Camera::Main(), nullptr) << "the template never wakes";
    EXPECT_EQ(GameObject::Find("Rig"), nullptr);
    EXPECT_TRUE(SceneManager::SceneListing().empty());

    GameObject* rig = prefab->Instantiate();
    ASSERT_NE(rig, nullptr);
    EXPECT_TRUE(rig->activeInTree());
    EXPECT_EQ(rig->layer(), 5);
    EXPECT_EQ(SceneManager::SceneListing(), (std::vector<std::string>{"Rig", "Rig/Eye"}));
    Camera* eye = Camera::Main();
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->gameObject()->name(), "Eye");
    EXPECT_EQ(eye->projection(), Projection::Orthographic);
    EXPECT_EQ(eye->viewport(), Rect(0, 0, 0.5f, 1));
    EXPECT_EQ(eye->clearMode(), ClearMode::DepthOnly);
    EXPECT_TRUE(eye->hdr());
    EXPECT_NEAR(eye->transform()->eulerAngles().y, 90, 1e-3);
    auto* post = rig->GetComponent<PostEffectLayer>();
    EXPECT_EQ(post->trigger(), eye->transform()) << "the copy's trigger is the copy's eye";
    // 4294967295 is 2^32 - 1, all 32 bits set, which reads as -1 in a signed mask.
    EXPECT_EQ(post->volumeMask(), -1);

    // DestroyNow needs a non-const pointer, hence the cast. The local smart pointer still holds
    // the memory, so the prefab can be asked again and must answer null.
    Object::DestroyNow(const_cast<Prefab*>(prefab.get()));
    EXPECT_EQ(prefab->Instantiate(), nullptr);
    EXPECT_NE(Camera::Main(), nullptr) << "copies outlive their prefab";
}

// Each case breaks one rule and names the fragment its message must hold, often with the path to
// the faulty part. Values are not coerced: 1 is no substitute for true in "hdr".
TEST_F(TemplateTest, PrefabRefusesWhatItDoesNotUnderstandAndLeavesNothingBehind) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"prefab": 2, "root": {"name": "R"}})", "must be {\"prefab\": 1"},
        {R"({"prefab": 1, "root": {"name": "R", "colour": 1}})", "root: unknown key \"colour\""},
        {R"({"prefab": 1, "root": {"name": ""}})", "root: \"name\" must be"},
        {R"({"prefab": 1, "root": {"name": "R", "children": [{"name": "C", "layer": "Nope"}]}})",
         "root/C: no layer is named \"Nope\""},
        {R"({"prefab": 1, "root": {"name": "R", "components": [{"type": "Teleporter"}]}})",
         "root.components[0]: no component type \"Teleporter\""},
        {R"({"prefab": 1, "root": {"name": "R", "components": [{"type": "Camera", "fields": {"fov": 3}}]}})",
         "root.components[0] (Camera): unknown field \"fov\""},
        {R"({"prefab": 1, "root": {"name": "R", "components": [{"type": "Camera", "fields": {"hdr": 1}}]}})",
         "fields.hdr: true or false is expected"},
        {R"({"prefab": 1, "root": {"name": "R", "components": [{"type": "Camera", "fields": {"clearMode": "all"}}]}})",
         "fields.clearMode: \"all\" is not one of its values"},
        {R"({"prefab": 1, "root": {"name": "R", "components": [{"type": "PostEffectLayer", "fields": {"trigger": {"ref": "X"}}}]}})",
         "no object at \"X\""},
        {R"({"prefab": 1, "root": {"name": "R", "position": [1, 2]}})", "\"position\" must be 3 numbers"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Prefab::Decode(c.json, &error), nullptr) << c.json;
        // Searches for a fragment instead of comparing whole messages, so wording around it may
        // change without breaking the case.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
    }
    std::string deep = R"({"prefab": 1, "root": )";
    // The loop runs kMaxDepth + 2 times and the leaf adds one more level, so the nesting passes
    // the limit whether the root counts as level 0 or 1. The second loop must run equally often,
    // or the text would fail as bad JSON instead.
    for (int i = 0; i <= Prefab::kMaxDepth + 1; ++i) deep += R"({"name": "n", "children": [)";
    deep += R"({"name": "leaf"})";
    for (int i = 0; i <= Prefab::kMaxDepth + 1; ++i) deep += "]}";
    deep += "}";
    std::string error;
    EXPECT_EQ(Prefab::Decode(deep, &error), nullptr);
    EXPECT_NE(error.find("deeper than"), std::string::npos) << error;
    // Many of the cases fail below a root that was acceptable so far, so objects already built
    // have to be removed again.
    EXPECT_TRUE(GameObject::AllObjects().empty()) << "a refused prefab leaves no objects";
}
