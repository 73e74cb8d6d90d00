/*
 * Follows objects through scene loads and name lookups. A load outside a frame takes effect before
 * LoadScene returns, while one requested during an update waits until the frame is over. What
 * survives is asked by name through Alive, and the listing and Find tests then check which objects
 * can be seen from outside.
 */
#include <algorithm>

#include "EngineFixture.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using Strings = std::vector<std::string>;

namespace {

class SceneTest : public EngineTest {};

// Searches by name, not by pointer, because a pointer to an object destroyed by a load must not be
// used. Going through AllObjects also avoids Find, which passes over inactive objects.
bool Alive(const char* name) {
    const auto all = GameObject::AllObjects();
    return std::any_of(all.begin(), all.end(), [name](GameObject* o) { return o->name() == name; });
}

}  // namespace

TEST_F(SceneTest, LoadingASceneKeepsOnlyObjectsMarkedToSurvive) {
    // The callback builds the scene's contents, so "enemy" exists only if the load really ran it.
    SceneManager::RegisterScene("Battle", [](const Scene&) { GameObject::Create("enemy"); });
    GameObject::Create("plain");
    GameObject* kept = GameObject::Create("kept");
    Object::KeepAcrossLoads(kept);
    GameObject* service = GameObject::Create("service");
    // Survives through its flags alone; KeepAcrossLoads is never called for it.
    service->SetObjectFlags(ObjectFlags::UnlistedUnsaved);
    GameObject* keptChild = GameObject::Create("keptChild");
    keptChild->transform()->SetParent(kept->transform());
    Object::KeepAcrossLoads(keptChild->AddComponent<citadel::testing::Recorder>());  // keeps its root

    std::string loadedName;
    SceneManager::AddSceneLoaded(citadel::Callback<const Scene&>([&loadedName](const Scene& s) { loadedName = s.name; }));
    ASSERT_TRUE(SceneManager::LoadScene("Battle"));

    EXPECT_FALSE(Alive("plain"));
    EXPECT_TRUE(Alive("kept") && Alive("keptChild") && Alive("service") && Alive("enemy"));
    EXPECT_EQ(loadedName, "Battle");
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Battle");
    // A kept object belongs to a scene of its own and not to the newly loaded "Battle".
    EXPECT_EQ(kept->scene(), SceneManager::KeptScene());
}

TEST_F(SceneTest, ALoadRequestedInAFrameWaitsForItsEnd) {
    SceneManager::RegisterScene("Next");
    GameObject* old = GameObject::Create("old");
    auto* r = old->AddComponent<citadel::testing::Recorder>();
    bool sawPending = false;
    // Asks for the load in the middle of an update. The request is only noted: it is pending, and
    // "old", whose component is running this code, is still there.
    r->onUpdate = [&sawPending](citadel::testing::Recorder&) {
        SceneManager::LoadScene("Next");
        sawPending = SceneManager::IsLoadPending() && Alive("old");
    };
    driver.RunDeterministic(1, 0.1f);
    EXPECT_TRUE(sawPending);
    EXPECT_FALSE(Alive("old"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Next");
}

TEST_F(SceneTest, AnUnknownSceneIsAnErrorAndChangesNothing) {
    GameObject::Create("stay");
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_TRUE(Alive("stay"));
    EXPECT_EQ(log.Count(LogKind::Error), 1u);
}

TEST_F(SceneTest, HiddenObjectsAndTheirChildrenStayOutOfTheListing) {
    GameObject* a = GameObject::Create("a");
    GameObject::Create("b")->transform()->SetParent(a->transform());
    GameObject* hidden = GameObject::Create("GameLoop");
    hidden->SetObjectFlags(ObjectFlags::Unlisted);
    // Carries no flag itself; it is left out of the listing because its parent is.
    GameObject::Create("under")->transform()->SetParent(hidden->transform());
    EXPECT_EQ(SceneManager::SceneListing(), (Strings{"a", "a/b"}));
}

TEST_F(SceneTest, FindLooksUpActiveObjectsByNameOrPath) {
    GameObject* ui = GameObject::Create("UI");
    GameObject* panel = GameObject::Create("Panel");
    GameObject* button = GameObject::Create("Button");
    panel->transform()->SetParent(ui->transform());
    button->transform()->SetParent(panel->transform());
    // A bare name matches at any depth, but a path must start at a root object. "Panel/Button"
    // therefore finds nothing although that pair exists, and a leading "/" makes no difference.
    const struct { const char* query; GameObject* found; } cases[] = {
        {"Button", button}, {"UI/Panel/Button", button}, {"/UI/Panel", panel}, {"UI", ui},
        {"Panel/Button", nullptr}, {"UI/Missing", nullptr}, {"Nobody", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(GameObject::Find(c.query), c.found) << c.query;

    // The button is still active itself; its inactive parent is enough to hide it from both kinds
    // of query.
    panel->SetActive(false);
    EXPECT_EQ(GameObject::Find("Button"), nullptr);
    EXPECT_EQ(GameObject::Find("UI/Panel/Button"), nullptr);
    // A transform finds its descendants whether active or not.
    EXPECT_EQ(ui->transform()->Find("Panel/Button"), button->transform());
    EXPECT_EQ(ui->transform()->Find("Panel/Nope"), nullptr);
}
