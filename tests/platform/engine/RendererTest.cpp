#include "EngineFixture.h"
#include "platform/engine/Renderer.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {
class RendererTest : public EngineTest {};
}  // namespace

TEST_F(RendererTest, ARendererChangesOnlyItsOwnCopyOfASharedMaterial) {
    auto shared = std::make_shared<Material>("Unlit/Texture", "rock");
    shared->SetColor("_Color", Color::red());
    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    Material* own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(a->material(), own);  // one copy, kept
    EXPECT_EQ(own->name(), "rock (Instance)");
    EXPECT_EQ(own->GetColor("_Color"), Color::red());
    own->SetVector("_Area", {1, 2, 3, 4});
    EXPECT_EQ(own->GetVector("_Area"), Vector4(1, 2, 3, 4));
    EXPECT_FALSE(shared->HasProperty("_Area"));
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(shared->GetFloat("_Missing"), 0.0f);

    EXPECT_EQ(GameObject::Create("bare")->AddComponent<SkinnedMeshRenderer>()->material(), nullptr);
}

TEST_F(RendererTest, ComponentsInChildrenSkipInactiveSubtreesUnlessAsked) {
    GameObject* root = GameObject::Create("root");
    GameObject* on = GameObject::Create("on");
    GameObject* off = GameObject::Create("off");
    GameObject* underOff = GameObject::Create("underOff");
    on->transform()->SetParent(root->transform());
    off->transform()->SetParent(root->transform());
    underOff->transform()->SetParent(off->transform());
    for (GameObject* go : {root, on, off, underOff}) go->AddComponent<MeshRenderer>();
    off->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<MeshRenderer>().size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Renderer>(true).size(), 4u);
    auto* particles = on->AddComponent<ParticleSystem>();
    EXPECT_EQ(particles->renderer(), nullptr);
    auto* drawn = on->AddComponent<ParticleSystemRenderer>();
    EXPECT_EQ(particles->renderer(), drawn);
}
