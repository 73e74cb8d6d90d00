/*
 * Exercises particle playback through a three-level hierarchy of systems and fixed frames of 0.1
 * s, which let times and particle counts be worked out by hand. The tests cover the play, pause,
 * stop and simulate transitions, emission and particle death, automatic start on activation, and
 * copying by instantiation. The last one builds effect components from prefab text and reads their
 * settings back. Tests that use the shared hierarchy start with its systems stopped and automatic
 * play turned off.
 */
#include "EngineFixture.h"
#include "platform/engine/ComponentTypes.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Projector.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

class ParticleSystemTest : public EngineTest {
protected:
    // root -> child -> grandchild, each with a system; the grandchild's
    // object is inactive.
    void SetUp() override {
        // Index 0 is the root and each later object is parented to the one before it, so an index
        // is also a depth in the hierarchy. The systems vector follows the same order.
        for (int i = 0; i < 3; ++i) {
            objects[i] = GameObject::Create("fx" + std::to_string(i));
            if (i > 0) objects[i]->transform()->SetParent(objects[i - 1]->transform());
            ParticleSystem* s = objects[i]->AddComponent<ParticleSystem>();
            s->main().autoPlay = false;
            s->Stop(false);  // it played when added, its object being active
            systems.push_back(s);
        }
        // Deactivation comes last, after the component has been added and stopped, so all three
        // systems reach the tests in the same stopped state and differ only in their object's
        // activity.
        objects[2]->SetActive(false);
    }
    // Advances n frames of 0.1 s, so Frames(5) is half a second of playback.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(0.1f);
    }

    GameObject* objects[3] = {};
    std::vector<ParticleSystem*> systems;
};

TEST_F(ParticleSystemTest, SettingsStartAtTheirDefaultsAndCopyWithoutPlayback) {
    ParticleSystem* s = systems[0];
    EXPECT_FLOAT_EQ(s->main().duration, 5.0f);
    EXPECT_TRUE(s->main().looping);
    EXPECT_FLOAT_EQ(s->main().startLifetime, 5.0f);
    EXPECT_FLOAT_EQ(s->main().startSize, 1.0f);
    EXPECT_EQ(s->main().startColor, Color::white());
    EXPECT_TRUE(s->emission().enabled);
    EXPECT_FLOAT_EQ(s->emission().rateOverTime, 10.0f);
    EXPECT_TRUE(s->isStopped());

    // The values differ from the defaults checked above, so finding them on the copy shows they
    // were carried over and not merely initialised.
    s->main().startSize = 3;
    s->main().startColor = Color::red();
    s->emission().rateOverTime = 0;
    // The source has to be playing here, otherwise a copy that is not playing would prove nothing
    // about playback being left behind.
    s->Play(false);
    auto* copy = Instantiate(*s);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->main().startSize, 3.0f);
    EXPECT_EQ(copy->main().startColor, Color::red());
    EXPECT_FLOAT_EQ(copy->emission().rateOverTime, 0.0f);
    EXPECT_FALSE(copy->isPlaying()) << "autoPlay is off, and playback is not copied";
}

TEST_F(ParticleSystemTest, PlayPauseStopAndSimulateReachTheChildrenOnlyWhenAsked) {
    // One action on the root system, with the state expected afterwards for root, child and
    // grandchild. A system that is neither playing nor paused is stopped.
    struct Step {
        const char* what;
        std::function<void(ParticleSystem&)> act;
        bool playing[3];
        bool paused[3];
    };
    // The rows form a sequence: each starts from the state the previous one left, so reordering
    // them changes the expected values. For example, Pause(false) leaves the children playing
    // because Play() had just started them. Simulate(1) ends with all three paused, including the
    // root that Stop(false) had stopped. The inactive grandchild follows the calls like the
    // others.
    const std::vector<Step> steps = {
        {"Play(false)", [](ParticleSystem& s) { s.Play(false); }, {true, false, false}, {false, false, false}},
        {"Play()", [](ParticleSystem& s) { s.Play(); }, {true, true, true}, {false, false, false}},
        {"Pause(false)", [](ParticleSystem& s) { s.Pause(false); }, {false, true, true}, {true, false, false}},
        {"Pause()", [](ParticleSystem& s) { s.Pause(); }, {false, false, false}, {true, true, true}},
        {"Play() again", [](ParticleSystem& s) { s.Play(); }, {true, true, true}, {false, false, false}},
        {"Stop(false)", [](ParticleSystem& s) { s.Stop(false); }, {false, true, true}, {false, false, false}},
        {"Simulate(1)", [](ParticleSystem& s) { s.Simulate(1.0f); }, {false, false, false}, {true, true, true}},
        {"Stop()", [](ParticleSystem& s) { s.Stop(); }, {false, false, false}, {false, false, false}},
    };
    for (const Step& step : steps) {
        step.act(*systems[0]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(systems[i]->isPlaying(), step.playing[i]) << step.what << " system " << i;
            EXPECT_EQ(systems[i]->isPaused(), step.paused[i]) << step.what << " system " << i;
        }
    }
}

TEST_F(ParticleSystemTest, PlaybackAgesWithTheFramesEmitsAfterTheDelayAndPausesInPlace) {
    ParticleSystem* s = systems[0];
    s->main().startDelay = 0.5f;
    s->main().startLifetime = 1.0f;
    s->emission().rateOverTime = 10;
    s->Play(false);
    // Five frames of 0.1 s use up exactly the 0.5 s delay, during which the playback time stays at
    // zero.
    Frames(5);
    EXPECT_NEAR(s->time(), 0.0f, 1e-5f) << "still in the delay";
    EXPECT_EQ(s->particleCount(), 0);
    // Another 0.5 s at 10 particles a second gives 5 particles, none of them old enough to die.
    Frames(5);
    EXPECT_NEAR(s->time(), 0.5f, 1e-5f);
    EXPECT_EQ(s->particleCount(), 5);
    // Time is now 1.5 s and 15 particles have been emitted. The 5 from the first half second have
    // passed their one second of life, which leaves 10.
    Frames(10);
    EXPECT_EQ(s->particleCount(), 10) << "one second of lifetime at 10 a second";
    s->Pause(false);
    // Frames keep running while paused, yet time and count must hold. Stop, in contrast, clears
    // both.
    Frames(3);
    EXPECT_NEAR(s->time(), 1.5f, 1e-5f);
    EXPECT_EQ(s->particleCount(), 10);
    s->Stop(false);
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleSystemTest, AOneShotSystemStopsOnceItsLastParticleDies) {
    ParticleSystem* s = systems[0];
    s->main().looping = false;
    s->main().duration = 1.0f;
    s->main().startLifetime = 0.5f;
    s->Play(false);
    // Ten frames reach the full duration of 1 s, so emission ends, but particles born in the last
    // half second are still alive. The system therefore counts as playing while no longer
    // emitting, and its time rests at the duration.
    Frames(10);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(s->isEmitting());
    EXPECT_FLOAT_EQ(s->time(), 1.0f);
    // Another 0.5 s outlasts the particle born last, and with none left the system stops by
    // itself.
    Frames(5);
    EXPECT_TRUE(s->isStopped());
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SimulateRestartsOrContinuesAndZeroSecondsRewinds) {
    ParticleSystem* s = systems[0];
    s->main().duration = 2.0f;
    // The default rate of 10 a second gives 15 particles in 1.5 s, and the default lifetime of 5 s
    // means none has died yet. The second argument keeps the call from reaching the children.
    s->Simulate(1.5f, false);
    EXPECT_NEAR(s->time(), 1.5f, 1e-5f);
    EXPECT_EQ(s->particleCount(), 15);
    // With the restart argument false the call adds to the current time: 1.5 + 1.0 = 2.5, which is
    // 0.5 into the second 2 s cycle.
    s->Simulate(1.0f, false, false);
    EXPECT_NEAR(s->time(), 0.5f, 1e-5f) << "a looping cycle of 2 s wraps";
    // Restarting with zero seconds clears time and particles, and the true second argument takes
    // the children along, so they end up paused too.
    s->Simulate(0.0f, true, true);
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    EXPECT_EQ(s->particleCount(), 0);
    EXPECT_TRUE(s->isPaused());
    for (ParticleSystem* child : systems) EXPECT_TRUE(child->isPaused());
    s->Play(false);
    Frames(2);
    EXPECT_NEAR(s->time(), 0.2f, 1e-5f) << "Play resumes from where Simulate left it";
}

TEST_F(ParticleSystemTest, AutoPlayStartsASystemEachTimeItsObjectTurnsOn) {
    GameObject* go = GameObject::Create("burst");
    // The object is switched off before the component is added, because adding a system to an
    // active object would start it at once. Automatic play keeps its default here, unlike in the
    // shared hierarchy.
    go->SetActive(false);
    auto* s = go->AddComponent<ParticleSystem>();
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Lets time move to about 0.3 s, so the zero read after reactivation shows a fresh start and
    // not a resumed one.
    Frames(3);
    go->SetActive(false);
    EXPECT_TRUE(s->isStopped());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

}  // namespace

namespace {

TEST_F(ParticleSystemTest, PrefabsDescribeEffectsWithTheirSettings) {
    // The prefab text names components by type string, so the types are registered before it is
    // decoded.
    RegisterEngineComponentTypes();
    std::string error;
    const auto prefab = Prefab::Decode(R"({
        "prefab": 1,
        "root": {
            "name": "Burst",
            "components": [
                {"type": "ParticleSystem", "fields": {"duration": 2, "looping": false, "startDelay": 0.5,
                                                      "startColor": [1, 0, 0], "autoPlay": false, "rateOverTime": 0}},
                {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 3, "shadowCasting": "off"}},
                {"type": "LineRenderer", "fields": {"startWidth": 0.2, "useWorldSpace": false}},
                {"type": "Projector", "fields": {"orthographic": true, "ignoreLayers": 32}}
            ]
        }
    })", &error);
    ASSERT_NE(prefab, nullptr) << error;
    GameObject* burst = prefab->Instantiate();
    ASSERT_NE(burst, nullptr);
    const auto* system = burst->GetComponent<ParticleSystem>();
    // These values differ from the system's defaults, such as 2 against a duration of 5 and false
    // against looping, so they can only have come from the prefab fields.
    EXPECT_FLOAT_EQ(system->main().duration, 2);
    EXPECT_FALSE(system->main().looping);
    EXPECT_FLOAT_EQ(system->main().startDelay, 0.5f);
    EXPECT_EQ(system->main().startColor, Color::red());
    EXPECT_FLOAT_EQ(system->emission().rateOverTime, 0);
    EXPECT_FALSE(system->isPlaying()) << "autoPlay off";
    EXPECT_EQ(burst->GetComponent<ParticleSystemRenderer>()->sortingOrder(), 3);
    EXPECT_EQ(burst->GetComponent<ParticleSystemRenderer>()->shadowCasting(), ShadowCasting::Off);
    EXPECT_FLOAT_EQ(burst->GetComponent<LineRenderer>()->look().startWidth, 0.2f);
    EXPECT_FALSE(burst->GetComponent<LineRenderer>()->useWorldSpace());
    EXPECT_TRUE(burst->GetComponent<Projector>()->orthographic());
    EXPECT_EQ(burst->GetComponent<Projector>()->ignoreLayers(), 32);
}

}  // namespace
