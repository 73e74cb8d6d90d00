/*
 * Runs small Lua scripts against the engine's bindings and checks the results from C++. Scripts
 * leave their results in globals, because locals are gone once the chunk ends, and Eval reads them
 * back; ErrorOf returns the message of a script that fails. The fixture registers and binds
 * everything before each test and owns the frame driver, so engine time moves on when a test runs
 * frames. Several tests also read the engine directly, to show that a script's write reached it.
 */
#include "platform/engine/bindings/ScriptBindings.h"

#include "platform/engine/Engine.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

using namespace citadel::engine;
using citadel::testing::LuaTest;

namespace {

class EngineScriptTest : public LuaTest {
protected:
    // The order matters: empty the static registry, register the engine's bindings, bind them into
    // this state, and only then count references, so that those held by the bindings are in the
    // baseline.
    EngineScriptTest() {
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
    }
    // Empties the registry again, since it is static and would carry over into later tests.
    ~EngineScriptTest() override { citadel::lua::LuaBindings::Clear(); }

    FrameDriver driver;
};

}  // namespace

TEST_F(EngineScriptTest, VectorsCarryTheirArithmeticAndHelpers) {
    Run(R"(
        local a = Vector3.New(1, 2, 3)
        local b = Vector3(4, 6, 3)
        local c = (b - a) * 2 + Vector3.up
        cx, cy, cz = c.x, c.y, c.z
        d = Vector3.Distance(a, b)
        same = Vector3.New(1, 2, 3) == a
        len = Vector2.New(3, 4).magnitude
        flat = Vector3.New(5, 6).z
        dot = Vector3.Dot(Vector3.right, Vector3.forward)
        local q = Quaternion.Euler(0, 90, 0)
        yaw = q.eulerAngles.y
    )");
    // (b - a) is (3, 4, 0); doubled it is (6, 8, 0), and adding up gives (6, 9, 0). The same
    // difference has length 5, which is the distance checked below.
    EXPECT_EQ(Eval<float>("cx"), 6);
    EXPECT_EQ(Eval<float>("cy"), 9);
    EXPECT_EQ(Eval<float>("cz"), 0);
    EXPECT_FLOAT_EQ(Eval<float>("d"), 5);
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_FLOAT_EQ(Eval<float>("len"), 5);
    // Vector3.New with two arguments leaves z at 0.
    EXPECT_EQ(Eval<float>("flat"), 0);
    EXPECT_EQ(Eval<float>("dot"), 0);
    EXPECT_NEAR(Eval<float>("yaw"), 90, 1e-3);
}

TEST_F(EngineScriptTest, ScriptsBuildAndMoveAHierarchy) {
    Run(R"(
        local root = GameObject.New("root")
        local child = GameObject("child")
        child.transform:SetParent(root.transform)
        root.transform.position = Vector3.New(10, 0, 0)
        child.transform.localPosition = Vector3.New(1, 2, 3)
        local p = child.transform.position
        p.x = 99  -- a copy: the transform does not move
        wx = child.transform.position.x
        childCount = root.transform.childCount
        found = GameObject.Find("root/child") == child
        sameTransform = child:GetComponent("Transform") == child.transform
        child:SetActive(false)
        hidden = GameObject.Find("child") == nil
        parentName = child.transform.parent.gameObject.name
        child.layer = 5
    )");
    // The parent's 10 plus the local 1. Writing 99 into p changed only the script's copy of the
    // position.
    EXPECT_FLOAT_EQ(Eval<float>("wx"), 11);
    EXPECT_EQ(Eval<int>("childCount"), 1);
    EXPECT_TRUE(Eval<bool>("found"));
    EXPECT_TRUE(Eval<bool>("sameTransform"));
    // Find skips inactive objects, so the deactivated child reads as nil by name.
    EXPECT_TRUE(Eval<bool>("hidden"));
    EXPECT_EQ(Eval<std::string>("parentName"), "root");
    // Goes through the root, because the child is inactive by now and a search by name would not
    // find it.
    GameObject* child = GameObject::Find("root")->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(child->layer(), 5);
    EXPECT_FALSE(child->activeSelf());
}

TEST_F(EngineScriptTest, ADestroyedObjectReadsAsMissingInScripts) {
    Run(R"(
        go = GameObject.New("doomed")
        t = go.transform
        Object.DestroyNow(go)
        gone = IsNull(go) and IsNull(t)
    )");
    // Destroying the object also ends its transform, so both of the script's references read as
    // null although neither variable was set to nil.
    EXPECT_TRUE(Eval<bool>("gone"));
    // The message says "destroyed object" and not nil, which tells a script author that the object
    // did exist once.
    EXPECT_EQ(ErrorOf("go:SetActive(true)"),
              "test:1: calling 'SetActive' on bad self (GameObject expected, got destroyed object)");
    // Globals keep their values reachable for as long as the state lives, so the references are
    // dropped by hand.
    Run("go = nil; t = nil");
}

TEST_F(EngineScriptTest, DeferredDestroyTakesEffectAtTheEndOfTheFrame) {
    Run("go = GameObject.New('later'); Object.Destroy(go)");
    // Destroy, unlike DestroyNow, only marks the object; it stays usable until the frame has been
    // run.
    EXPECT_FALSE(Eval<bool>("IsNull(go)"));
    driver.RunDeterministic(1, 0.1f);
    EXPECT_TRUE(Eval<bool>("IsNull(go)"));
    Run("go = nil");
}

TEST_F(EngineScriptTest, TimeAndApplicationReadTheRunningEngine) {
    Application::SetPlatform(DevicePlatform::Android);
    Application::SetPersistentFolder("/data/game");
    // Three frames of 0.5 s give a time of 1.5. They run before the script halves the time scale,
    // so that change can't affect the elapsed time.
    driver.RunDeterministic(3, 0.5f);
    Run(R"(
        frames = Time.frameCount
        elapsed = Time.time
        Time.timeScale = 0.5
        android = Application.platform == DevicePlatform.Android
        mobile = Application.isMobile
        folder = Application.persistentFolder
        Application.targetFrameRate = 30
    )");
    EXPECT_EQ(Eval<int>("frames"), 3);
    EXPECT_FLOAT_EQ(Eval<float>("elapsed"), 1.5f);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_TRUE(Eval<bool>("android"));
    EXPECT_TRUE(Eval<bool>("mobile"));
    EXPECT_EQ(Eval<std::string>("folder"), "/data/game");
    EXPECT_EQ(Application::targetFrameRate(), 30);
}

TEST_F(EngineScriptTest, LogLayersResourcesAndScenesAreReachable) {
    citadel::testing::TempDir dir;
    dir.Write("ui/hello.txt", "hi there");
    // The root must be set before the script loads anything. Resource names are relative to it and
    // leave out the extension: "ui/hello" finds ui/hello.txt.
    Resources::SetRoot(dir.str());
    SceneManager::RegisterScene("Battle");
    LayerMask::SetLayerName(8, "Ground");
    Run(R"(
        Debug.LogWarning("from a script")
        mask = LayerMask.GetMask("UI", "Ground", "Nope")
        ui = LayerMask.LayerIndex("UI")
        text = Resources.Load("ui/hello").text
        missing = Resources.Load("ui/none") == nil
        loaded = SceneManager.LoadScene("Battle")
        scene = SceneManager.GetActiveSceneName()
    )");
    EXPECT_TRUE(log.Contains("from a script"));
    // UI is layer 5 and Ground was named as layer 8 above, so the mask is 32 + 256 = 288. The
    // unknown name "Nope" adds no bit and raises no error.
    EXPECT_EQ(Eval<int>("mask"), (1 << 5) | (1 << 8));
    EXPECT_EQ(Eval<int>("ui"), 5);
    EXPECT_EQ(Eval<std::string>("text"), "hi there");
    EXPECT_TRUE(Eval<bool>("missing"));
    EXPECT_TRUE(Eval<bool>("loaded"));
    EXPECT_EQ(Eval<std::string>("scene"), "Battle");
}

TEST_F(EngineScriptTest, WrongArgumentsRaiseLuaErrors) {
    EXPECT_EQ(ErrorOf("GameObject.Find(nil)"), "test:1: bad argument #1 to 'Find' (string expected, got nil)");
    // Only asks that some error is raised; the wording for a number in place of a vector is left
    // open.
    EXPECT_NE(ErrorOf("Vector3.Distance(Vector3.zero, 5)"), "");
}

TEST_F(EngineScriptTest, ScriptsFollowAnAsynchronousSceneLoadAndChooseWhenItActivates) {
    SceneManager::RegisterScene("Battle");
    Run(R"(
        load = SceneManager.LoadSceneAsync("Battle")
        load.activateWhenReady = false
        seen = {}
        load:OnDone(function() seen[#seen + 1] = SceneManager.GetActiveSceneName() end)
    )");
    driver.RunDeterministic(2, 0.02f);
    // With activation held back, the load stops at 0.9 and is not done, however ready the scene
    // is.
    EXPECT_FLOAT_EQ(Eval<float>("load.progress"), 0.9f);
    EXPECT_FALSE(Eval<bool>("load.done"));
    Run("load.activateWhenReady = true");
    // Releasing the hold takes effect in a frame, not in the assignment itself, so one more has to
    // run.
    driver.RunDeterministic(1, 0.02f);
    EXPECT_TRUE(Eval<bool>("load.done"));
    EXPECT_EQ(Eval<std::string>("load.error"), "");
    // The callback ran once, and by then Battle was already the active scene.
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "Battle");
    // Lets go of the load and the list and collects them before the engine is reset, so the script
    // holds neither across the reset.
    Run("load = nil; seen = nil; collectgarbage()");
    ResetEngine();
}

TEST_F(EngineScriptTest, ScriptsDriveParticlesLinesAndMaterials) {
    Run(R"(
        local root = GameObject.New("fx")
        local child = GameObject.New("spark")
        child.transform:SetParent(root.transform)
        local a = root:AddComponent("ParticleSystem")
        local b = child:AddComponent("ParticleSystem")
        a.startSize = 2.5
        a.startColor = Color.New(1, 0, 0, 1)
        a.rateOverTime = 0
        a.emissionEnabled = false
        size, red, rate, emits = a.startSize, a.startColor.r, a.rateOverTime, a.emissionEnabled
        a:Pause()
        bothPaused = a.isPaused and b.isPaused
        a:Simulate(1.5, true, true)
        simulated = b.time
        a:Stop(false)
        childStillPaused = b.isPaused and not a.isPaused

        local line = root:AddComponent("LineRenderer")
        line.positionCount = 2
        line:SetPosition(1, Vector3.New(4, 5, 6))
        lineY = line:GetPosition(1).y
        count = line.positionCount
        bad = pcall(function() line:SetPosition(2, Vector3.zero) end)

        local m = Material.New("Particles/Additive", "glow")
        m.renderQueue = 3100
        m:EnableKeyword("CLIP")
        m.mainTextureOffset = Vector2.New(0.5, 0)
        line.sharedMaterial = m
        queue = line.renderQueue
        keyword = line.material:IsKeywordEnabled("CLIP")
        instanceName = line.material.name
        offset = line.material.mainTextureOffset.x
    )");
    EXPECT_FLOAT_EQ(Eval<float>("size"), 2.5f);
    EXPECT_FLOAT_EQ(Eval<float>("red"), 1.0f);
    EXPECT_FLOAT_EQ(Eval<float>("rate"), 0.0f);
    EXPECT_FALSE(Eval<bool>("emits"));
    // Pausing the parent's system also pauses the one on its child object.
    EXPECT_TRUE(Eval<bool>("bothPaused"));
    // Simulate was called on the parent, yet the time is read from the child, so the step of 1.5 s
    // reached it too.
    EXPECT_NEAR(Eval<float>("simulated"), 1.5f, 1e-5f);
    // Stop(false) leaves children out: the parent is no longer paused, while the child still is.
    EXPECT_TRUE(Eval<bool>("childStillPaused"));
    EXPECT_FLOAT_EQ(Eval<float>("lineY"), 5.0f);
    EXPECT_EQ(Eval<int>("count"), 2);
    // Positions are counted from 0, even in Lua, so a line of 2 accepts indices 0 and 1. Index 2
    // raises an error, which pcall turns into false.
    EXPECT_FALSE(Eval<bool>("bad"));
    EXPECT_EQ(Eval<int>("queue"), 3100);
    EXPECT_TRUE(Eval<bool>("keyword"));
    // Reading line.material gives the renderer an instance of the shared material; the name shows
    // it, and the keyword and texture offset are carried over.
    EXPECT_EQ(Eval<std::string>("instanceName"), "glow (Instance)");
    EXPECT_FLOAT_EQ(Eval<float>("offset"), 0.5f);
}

TEST_F(EngineScriptTest, ScriptsCastRaysAndSetTheScenesLook) {
    Run(R"(
        local wall = GameObject.New("wall")
        wall.transform.position = Vector3.New(5, 0, 0)
        local box = wall:AddComponent("BoxCollider")
        box.size = Vector3.New(2, 2, 2)
        local hit = Physics.Raycast(Vector3.zero, Vector3.right, 100)
        distance, hitName, nx = hit.distance, hit.collider.gameObject.name, hit.normal.x
        miss = Physics.Raycast(Vector3.zero, Vector3.left, 100) == nil

        SceneLighting.fogEnabled = true
        SceneLighting.fogDensity = 0.5
        SceneLighting.skyMaterial = Material.New("Sky/Gradient")
        fog, density, sky = SceneLighting.fogEnabled, SceneLighting.fogDensity, SceneLighting.skyMaterial.shaderName

        local p = wall:AddComponent("Projector")
        p.orthographic = true
        p.ignoreLayers = 16
        ortho, ignore = p.orthographic, p.ignoreLayers
    )");
    // The box is centred at x = 5 and 2 wide, so its near face is at x = 4. The normal there
    // points back at the ray's origin, hence -1.
    EXPECT_FLOAT_EQ(Eval<float>("distance"), 4);
    EXPECT_EQ(Eval<std::string>("hitName"), "wall");
    EXPECT_FLOAT_EQ(Eval<float>("nx"), -1);
    // A ray that hits nothing returns nil, so scripts must test the result before they read its
    // distance.
    EXPECT_TRUE(Eval<bool>("miss"));
    EXPECT_TRUE(Eval<bool>("fog"));
    EXPECT_FLOAT_EQ(Eval<float>("density"), 0.5f);
    EXPECT_EQ(Eval<std::string>("sky"), "Sky/Gradient");
    EXPECT_TRUE(Eval<bool>("ortho"));
    EXPECT_EQ(Eval<int>("ignore"), 16);
}
