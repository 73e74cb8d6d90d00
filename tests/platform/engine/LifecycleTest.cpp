/*
 * Checks the order and timing of component notifications, and what destroying objects does to them
 * and to handles. Recorder components write each notification into a shared journal, which the
 * tests compare with an expected list or count. Awake and OnEnable come as soon as an active
 * object gets its component, whereas Start and the updates need a frame from the driver. Destroy
 * waits for the end of the frame, while DestroyNow acts at once.
 */
#include <algorithm>
#include <stdexcept>

#include "EngineFixture.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using citadel::testing::Journal;
using citadel::testing::Recorder;
using Strings = std::vector<std::string>;

namespace {

class LifecycleTest : public EngineTest {
protected:
    // The journal is static and outlives each test. Clearing it after the base constructor's reset
    // also drops what that reset may have written.
    LifecycleTest() { Journal().clear(); }
};

// Counts before it throws, so the count shows whether updates keep coming after an earlier
// exception.
class Thrower : public Component {
public:
    int updates = 0;

protected:
    void Update() override {
        ++updates;
        throw std::runtime_error("boom in update");
    }
};

}  // namespace

TEST_F(LifecycleTest, NotificationsArriveInLifecycleOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(Journal(), (Strings{"a.Awake", "a.OnEnable"}));
    driver.RunDeterministic(2, 0.1f);
    Object::DestroyNow(go);
    EXPECT_EQ(Journal(), (Strings{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                  "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    driver.RunDeterministic(1, 0.1f);
    // The object has lived through a whole frame, yet not even Awake has run.
    EXPECT_TRUE(Journal().empty());
    go->SetActive(true);
    driver.RunDeterministic(1, 0.1f);
    go->SetActive(false);
    EXPECT_EQ(Journal(), (Strings{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.OnDisable"}));
}

TEST_F(LifecycleTest, ParentActivityGovernsChildren) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<Recorder>();
    // Drops the child's Awake and OnEnable, leaving just the effects of switching the parent.
    Journal().clear();
    parent->SetActive(false);
    // The child's own flag stays set; its activity in the tree also depends on the parent.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInTree());
    parent->SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ExceptionsFromCallbacksAreLoggedAndContained) {
    GameObject* go = GameObject::Create("t");
    auto* thrower = go->AddComponent<Thrower>();
    go->AddComponent<Recorder>();
    driver.RunDeterministic(3, 0.1f);
    EXPECT_EQ(thrower->updates, 3);
    EXPECT_EQ(log.Count(LogKind::Exception), 3u);
    EXPECT_TRUE(log.Contains("boom in update"));
    // The Recorder sits on the same object as the thrower, so an exception must not cut off the
    // object's other components.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "t.Update"), 3);
}

TEST_F(LifecycleTest, AThrowFromAnyNotificationIsContainedAndTheOthersStillRun) {
    using Hook = std::function<void(Recorder&)> Recorder::*;
    // Each case names a hook by pointer to member, so one loop body can place the throwing
    // function in any of the four.
    const struct { const char* name; Hook hook; } cases[] = {
        {"Awake", &Recorder::onAwake}, {"Start", &Recorder::onStart},
        {"Update", &Recorder::onUpdate}, {"OnDestroy", &Recorder::onDestroy},
    };
    for (const auto& c : cases) {
        ResetEngine();
        Journal().clear();
        // The fixture's capture lasts through the whole loop, so lines from the previous case
        // would spoil the counts.
        log.Clear();
        GameObject* bad = GameObject::Create("bad");
        bad->SetActive(false);  // so the hook is in place before Awake
        auto* r = bad->AddComponent<Recorder>();
        r->*c.hook = [what = c.name](Recorder&) { throw std::runtime_error(std::string("thrown in ") + what); };
        bad->SetActive(true);
        GameObject::Create("good")->AddComponent<Recorder>();
        driver.RunDeterministic(2, 0.1f);
        Object::DestroyNow(bad);
        // Update runs in both frames and so throws twice; the other notifications happen once per
        // object.
        EXPECT_EQ(log.Count(LogKind::Exception), c.hook == &Recorder::onUpdate ? 2u : 1u) << c.name;
        EXPECT_TRUE(log.Contains(std::string("thrown in ") + c.name)) << c.name;
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "good.Update"), 2) << c.name;
        // A throw from Awake or Start does not stop the component's later updates. Recorder writes
        // its note before calling the hook, so updates that throw are counted as well.
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "bad.Update"), 2) << c.name;
    }
}

TEST_F(LifecycleTest, ObjectDestroyedInItsOwnUpdateGoesAtEndOfFrame) {
    GameObject* go = GameObject::Create("self");
    auto* r = go->AddComponent<Recorder>();
    // Destroy only marks the object here, so LateUpdate still arrives in the same frame before
    // OnDisable and OnDestroy.
    r->onUpdate = [](Recorder& me) { Object::Destroy(me.gameObject()); };
    Handle<GameObject> handle(go);
    driver.RunDeterministic(1, 0.1f);
    EXPECT_FALSE(handle);
    EXPECT_EQ(Journal(), (Strings{"self.Awake", "self.OnEnable", "self.Start", "self.Update", "self.LateUpdate",
                                  "self.OnDisable", "self.OnDestroy"}));
}

TEST_F(LifecycleTest, ImmediateDestroyOfSelfAndOthersDuringUpdateIsSafe) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* ra = a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    Handle<GameObject> hb(b);
    // The hook destroys another object, then its own while still running inside it, and then
    // creates a third. It runs just once, since its component is gone by the second frame.
    ra->onUpdate = [hb](Recorder& me) {
        Object::DestroyNow(hb.Get());
        Object::DestroyNow(me.gameObject());
        GameObject::Create("born")->AddComponent<Recorder>();
    };
    driver.RunDeterministic(2, 0.1f);
    EXPECT_EQ(GameObject::AllObjects().size(), 1u);
    // b never updated: it was destroyed before its turn in the first frame.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b.Update"), 0);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "born.Start"), 1);
    // Of the two frames, an object created during the first frame's updates takes part in the
    // second alone.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "born.Update"), 1);
}

TEST_F(LifecycleTest, HandlesReadMissingAfterDestroyAndSecondDestroyIsNoOp) {
    GameObject* go = GameObject::Create("x");
    auto* r = go->AddComponent<Recorder>();
    Handle<GameObject> hgo(go);
    Handle<Recorder> hr(r);
    Handle<Transform> ht(go->transform());
    const auto kept = hgo.Lock();  // the memory stays while held; the object still dies
    Object::DestroyNow(go);
    EXPECT_TRUE(kept->IsDestroyed());
    // Passing the raw pointer again is possible because `kept` still holds the memory. Neither
    // form of destroying notifies a second time, as the count of one OnDestroy below shows.
    Object::DestroyNow(go);
    Object::Destroy(go);
    driver.RunDeterministic(1, 0.1f);
    EXPECT_FALSE(hgo);
    EXPECT_FALSE(hr);
    EXPECT_FALSE(ht);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "x.OnDestroy"), 1);
    // A new object may reuse the slot; the old handle still reads as missing.
    GameObject* next = GameObject::Create("y");
    EXPECT_FALSE(hgo);
    EXPECT_EQ(Handle<GameObject>(next).Get(), next);
}

TEST_F(LifecycleTest, DestroyingParentDestroysChildren) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c");
    c->transform()->SetParent(p->transform());
    c->AddComponent<Recorder>();
    Handle<GameObject> hc(c);
    // Destroying the parent takes the child with it, though the child was never named.
    Object::Destroy(p);
    EXPECT_TRUE(hc);  // deferred to the end of the frame
    driver.RunDeterministic(1, 0.1f);
    EXPECT_FALSE(hc);
    EXPECT_TRUE(GameObject::AllObjects().empty());
}

TEST_F(LifecycleTest, ComponentDestroyedAloneLeavesItsObject) {
    GameObject* go = GameObject::Create("g");
    auto* r = go->AddComponent<Recorder>();
    Object::DestroyNow(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // The one component left is the Transform.
    EXPECT_EQ(go->GetAllComponents().size(), 1u);
    // A Transform cannot be removed from its object by itself: the call leaves it alive and logs a
    // message.
    Object::DestroyNow(go->transform());
    EXPECT_TRUE(Object::IsAlive(go->transform()));
    EXPECT_TRUE(log.Contains("Transform"));
}

TEST_F(LifecycleTest, ApplicationNotificationsReachActiveComponents) {
    GameObject* on = GameObject::Create("on");
    on->AddComponent<Recorder>();
    GameObject* off = GameObject::Create("off");
    // Its object stays active, so the disabled component alone is what keeps every notification
    // away.
    off->AddComponent<Recorder>()->SetEnabled(false);
    Journal().clear();
    Application::NotifyPause(true);
    Application::NotifyFocus(false);
    // Pause and focus reach components at once, even before Start, but the quit waits for the
    // driver. The run still plays one full frame before "on.Quit", so the frame count is 1 and not
    // 10.
    Application::Quit();
    driver.RunDeterministic(10, 0.1f);
    EXPECT_EQ(Journal(), (Strings{"on.Pause(true)", "on.Focus(false)", "on.Start", "on.Update", "on.LateUpdate",
                                  "on.Quit"}));
    EXPECT_EQ(Time::frameCount(), 1);
}
