/*
 * Calls the Util helpers straight from C++ and pins down their edge cases: stored settings,
 * conversions of numbers and texts, time, random numbers, hashing, and shortcuts that change
 * objects in the scene. Engine state and the default settings store are shared by the whole
 * process, so the fixture resets the engine and points the store into a temporary directory before
 * a test and does both again after it. Several tests check a result from a second side, such as
 * the store itself or the shared material, to show where a value was written and where it was not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/GameUtility.h"
#include "util/Util.h"

namespace {

using namespace citadel::engine;
using citadel::ScriptError;
using citadel::testing::LogCapture;
using citadel::testing::TempDir;

class UtilTest : public ::testing::Test {
protected:
    UtilTest() {
        ResetEngine();
        SettingsStore::SetDefaultPath(dir / "settings.db");
    }
    ~UtilTest() override {
        // The store is closed here, while the directory holding its file still exists; members are
        // destroyed after this body.
        SettingsStore::SetDefaultPath(dir / "settings.db");
        ResetEngine();
    }

    TempDir dir;
    LogCapture log;
};

// An empty component type that the last test registers by name and then adds.
class Marker : public Component {};

TEST_F(UtilTest, SettingsLiveUnderThePrefixedKey) {
    Util::SetInt("x", 5);
    EXPECT_TRUE(Util::HasKey("x"));
    // The prefix is added to whatever is asked for, so this looks for "____x".
    EXPECT_FALSE(Util::HasKey("__x"));
    EXPECT_TRUE(SettingsStore::Default().HasKey("__x"));
    // A key that already starts with an underscore gets the whole prefix too: "__" + "_appVer".
    EXPECT_EQ(Util::GetKey("_appVer"), "___appVer");
    EXPECT_EQ(Util::GetInt("x"), 5);
}

TEST_F(UtilTest, SettingsGiveDefaultsWhenAbsentAndSurviveReopening) {
    EXPECT_EQ(Util::GetInt("n"), 0);
    EXPECT_EQ(Util::GetInt("n", 7), 7);
    EXPECT_EQ(Util::GetString("s"), "");
    EXPECT_EQ(Util::GetFloat("f"), 0.0f);
    EXPECT_EQ(Util::GetFloat("f", 1.5f), 1.5f);

    Util::SetInt("n", 3);
    Util::SetString("s", "text");
    Util::SetFloat("f", 2.25f);
    Util::SetString("n", "now text");  // another kind replaces the value
    SettingsStore::SetDefaultPath(dir / "settings.db");  // close and reopen

    EXPECT_EQ(Util::GetString("n"), "now text");
    // The key now holds a text. Reading it as an integer gives the default of the call, neither
    // the old 3 nor an error.
    EXPECT_EQ(Util::GetInt("n", -1), -1);
    EXPECT_EQ(Util::GetString("s"), "text");
    EXPECT_EQ(Util::GetFloat("f"), 2.25f);
    Util::RemoveData("s");
    EXPECT_FALSE(Util::HasKey("s"));
}

TEST_F(UtilTest, IntRoundsHalvesToEvenAndParsesIntegerTexts) {
    // Halves go to the even neighbour: 2.5 falls to 2 while 3.5 rises to 4. Both ends of the
    // 32-bit range are still accepted.
    struct Case { double in; std::int32_t out; } numbers[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {1.4, 1}, {-1.6, -2}, {2147483647.0, 2147483647}, {-2147483648.0, INT32_MIN},
    };
    for (const auto& c : numbers) EXPECT_EQ(Util::Int(c.in), c.out) << c.in;
    // Spaces around the number and a leading sign are allowed in a text.
    EXPECT_EQ(Util::Int(" -42 "), -42);
    EXPECT_EQ(Util::Int("+7"), 7);
    // A text with a fraction is refused, not rounded, and 2147483648 is one above the largest
    // value.
    for (const char* bad : {"1.5", "abc", "", "2147483648"}) EXPECT_THROW(Util::Int(bad), ScriptError) << bad;
    // C++ leaves the conversion of such doubles to an integer undefined, so they have to be caught
    // before it.
    for (double bad : {2147483648.0, std::nan(""), HUGE_VAL}) EXPECT_THROW(Util::Int(bad), ScriptError) << bad;
}

TEST_F(UtilTest, FloatRoundsToTwoDecimalsWithHalvesToEven) {
    // Rounding is done in hundredths: 2.125 is 212.5 and goes to the even 212, 2.375 is 237.5 and
    // goes to 238, and 0.005 is half of one and goes to 0.
    struct Case { double in; float out; } cases[] = {
        {2.125, 2.12f}, {2.375, 2.38f}, {2.5, 2.5f}, {0.005, 0.0f}, {-1.234, -1.23f}, {7.0, 7.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::Float(c.in), c.out) << c.in;
    EXPECT_EQ(Util::Float("2.125"), 2.12f);
    EXPECT_THROW(Util::Float("two"), ScriptError);
}

TEST_F(UtilTest, LongReadsHexadecimalText) {
    EXPECT_EQ(Util::Long("ff"), 255);
    EXPECT_EQ(Util::Long("10"), 16);
    // The number is first written as text and then read as hexadecimal, so 10 means 16 here as
    // well.
    EXPECT_EQ(Util::Long(10.0), 16);
    EXPECT_EQ(Util::Long("0x1F"), 31);
    // Sixteen digits fill all 64 bits. The top bit is the sign, so this gives -1 instead of an
    // overflow error.
    EXPECT_EQ(Util::Long("ffffffffffffffff"), -1);
    EXPECT_EQ(Util::Long("7fffffffffffffff"), INT64_MAX);
    // Refused are a prefix without digits, a sign, a space inside, and a number one digit longer
    // than 64 bits can hold.
    for (const char* bad : {"xyz", "", "0x", "-5", "1 2", "10000000000000000"})
        EXPECT_THROW(Util::Long(bad), ScriptError) << bad;
}

TEST_F(UtilTest, UidIsTheTextAfterTheLastUnderscore) {
    EXPECT_EQ(Util::Uid("s12_3_456"), "456");
    // Without an underscore the whole text is returned; with one at the end the result is empty.
    EXPECT_EQ(Util::Uid("abc"), "abc");
    EXPECT_EQ(Util::Uid("a_"), "");
}

TEST_F(UtilTest, TimeComesFromTheInjectableClock) {
    ManualClock clock;
    // The manual clock stands in for the real one as long as this object lives. It is declared
    // after the clock, so it is destroyed before it.
    ScopedClock use(clock);
    clock.SetUnixMilliseconds(1500);
    EXPECT_EQ(Util::GetTime(), 1500);
    clock.Advance(std::chrono::milliseconds(250));
    EXPECT_EQ(Util::GetTime(), 1750);
    // Only the milliseconds are fixed, as 1750 leaves 750; the digits before them may depend on
    // the time zone.
    EXPECT_TRUE(std::regex_match(Util::GetCurrTime(), std::regex(R"(\d\d:\d\d:\d\d\.750)"))) << Util::GetCurrTime();
    EXPECT_EQ(Util::norTime, 621355968000000000);
}

TEST_F(UtilTest, RandomStaysInItsRangeAndRepeatsFromASeed) {
    Random::InitState(42);
    // The first draw after seeding is kept, to be compared with the first draw after the same seed
    // below.
    const int first = Util::Random(0, 1000);
    for (int i = 0; i < 2000; ++i) {
        // The argument types choose the overload. Integers leave the upper bound out, floats may
        // reach it.
        const int n = Util::Random(3, 7);
        EXPECT_TRUE(n >= 3 && n < 7) << n;
        const float f = Util::Random(-1.0f, 1.0f);
        EXPECT_TRUE(f >= -1.0f && f <= 1.0f) << f;
    }
    // An empty range gives its lower bound.
    EXPECT_EQ(Util::Random(5, 5), 5);
    Random::InitState(42);
    EXPECT_EQ(Util::Random(0, 1000), first);
}

TEST_F(UtilTest, Md5SumIsUpperCaseAndHashesNonAsciiAsQuestionMarks) {
    EXPECT_EQ(Util::Md5Sum("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The three bytes form one character, which is hashed as one question mark, not three. Texts
    // that differ only in such a character therefore share a digest.
    EXPECT_EQ(Util::Md5Sum("\xE4\xB8\xAD"), Util::Md5Sum("?"));
}

TEST_F(UtilTest, ReachabilityFollowsTheDevice) {
    // Mobile data counts as available but not as wifi; a local network counts as both.
    const struct { NetworkAccess r; bool available, wifi; } cases[] = {
        {NetworkAccess::Offline, false, false},
        {NetworkAccess::MobileData, true, false},
        {NetworkAccess::LocalNetwork, true, true},
    };
    for (const auto& c : cases) {
        Application::SetNetworkAccess(c.r);
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
    }
}

TEST_F(UtilTest, SceneShortcutsMoveObjectsAndIgnoreNullTargets) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform());
    Util::SetPos(parent, 10, 0, 0);
    Util::SetLocalPos(child->transform(), Vector3(1, 2, 3));
    // The parent is at 10 and the child 1 away from it, so its world x is 11.
    EXPECT_FLOAT_EQ(Util::GetPosX(child), 11);
    EXPECT_FLOAT_EQ(Util::GetLocalPosZ(child->transform()), 3);

    Util::SetRotation(parent, 0, 90, 0);
    Util::SetTrsTranslate(parent->transform(), 0, 0, 1);  // forward is now +x
    // The step of 1 along z follows the object's own axes. After the quarter turn that is world x,
    // so 10 becomes 11.
    EXPECT_NEAR(Util::GetPosX(parent), 11, 1e-5);
    Util::SetLocalRotation(child, 0, 0, 0);
    // With no rotation of its own the child shows the 90 degrees of its parent.
    EXPECT_NEAR(child->transform()->eulerAngles().y, 90, 1e-3);
    Util::SetLocalScale(child->transform(), 2, 2, 2);
    EXPECT_EQ(child->transform()->localScale(), Vector3(2, 2, 2));

    // Setters skip a null target, but a getter has nothing to return and throws.
    Util::SetPos(nullptr, 1, 1, 1);
    Util::SetLocalScale(nullptr, 1, 1, 1);
    Util::SetTrsTranslate(nullptr, 1, 1, 1);
    EXPECT_THROW(Util::GetPosY(nullptr), ScriptError);
}

TEST_F(UtilTest, RecursiveSetLayerReachesEveryDescendant) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(b->transform());
    Util::RecursiveSetLayer(a, 5);
    EXPECT_EQ(c->layer(), 5);
    EXPECT_EQ(a->layer(), 5);
    GameObject* other = GameObject::Create("o");
    other->SetLayer(4);
    // This overload copies the layer of another object. It starts at b, so a, which lies above it,
    // keeps 5.
    Util::RecursiveSetLayer(b, other);
    EXPECT_EQ(a->layer(), 5);
    EXPECT_EQ(c->layer(), 4);
    Util::RecursiveSetLayer(nullptr, 3);
    Common::Utils::GameUtility::SetChildLayer(a->transform(), 2);
    EXPECT_EQ(b->layer(), 2);
    EXPECT_EQ(c->layer(), 2);
}

TEST_F(UtilTest, NodePathRunsFromBelowTheTargetDownToTheNode) {
    GameObject* root = GameObject::Create("root");
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    b->transform()->SetParent(root->transform());
    c->transform()->SetParent(b->transform());
    // The target itself is left out and the node is included, with a slash after each name.
    EXPECT_EQ(Util::GetNodePath(c->transform(), root->transform()), "b/c/");
    EXPECT_EQ(Util::GetNodePath(c->transform(), b->transform()), "c/");
    // Without a target the walk goes up to the topmost object, which is then included.
    EXPECT_EQ(Util::GetNodePath(c->transform(), nullptr), "root/b/c/");
}

TEST_F(UtilTest, AreaVectorsReachTheOwnMaterialsOfActiveRenderersOnly) {
    auto shared = std::make_shared<Material>("Clip");
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    GameObject* hidden = GameObject::Create("hidden");
    child->transform()->SetParent(root->transform());
    hidden->transform()->SetParent(root->transform());
    for (GameObject* go : {root, child, hidden}) {
        // All renderers start from the same material, so a write to it by mistake would show up on
        // every object.
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
        go->AddComponent<SkinnedMeshRenderer>()->SetSharedMaterial(shared);
        go->AddComponent<ParticleSystem>();
        go->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(shared);
    }
    hidden->SetActive(false);
    // Each call uses its own numbers: one that touched the wrong kind of renderer would overwrite
    // the vector of another call.
    Util::SetAreaMeshRenderer(root, 1, 2, 3, 4);
    Util::SetAreaSkinnedMeshRenderer(root, 5, 6, 7, 8);
    Util::SetAreaParticleSystem(child, 9, 9, 9, 9);
    Util::SetAreaMeshRenderer(nullptr, 0, 0, 0, 0);

    EXPECT_EQ(child->GetComponent<MeshRenderer>()->material()->GetVector("_Area"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(root->GetComponent<SkinnedMeshRenderer>()->material()->GetVector("_Area"), Vector4(5, 6, 7, 8));
    EXPECT_EQ(child->GetComponent<ParticleSystemRenderer>()->material()->GetVector("_Area"), Vector4(9, 9, 9, 9));
    // The particle call began at the child, and it works downwards only, so the root is untouched.
    EXPECT_FALSE(root->GetComponent<ParticleSystemRenderer>()->material()->HasProperty("_Area"));
    EXPECT_FALSE(hidden->GetComponent<MeshRenderer>()->material()->HasProperty("_Area"));
    // The values went into the renderers' own materials, and the shared one has no such property.
    EXPECT_FALSE(shared->HasProperty("_Area"));
}

TEST_F(UtilTest, AddComponentFindsRegisteredTypesByAssemblyAndClassName) {
    GameObject::RegisterComponentType<Marker>("Game.Marker");
    GameObject* go = GameObject::Create("go");
    // Assembly and class name are joined with a dot into the registered name "Game.Marker".
    Component* added = Util::AddComponent(go, "Game", "Marker");
    EXPECT_EQ(added, go->GetComponent<Marker>());
    EXPECT_THROW(Util::AddComponent(go, "Game", "Missing"), ScriptError);
    // Unlike the move and scale shortcuts, this throws for a null object.
    EXPECT_THROW(Util::AddComponent(nullptr, "Game", "Marker"), ScriptError);
}

}  // namespace
