/*
 * Runs whole frames through the fixture's driver and compares what the draw phase left behind with
 * an exact expected list. Two logs carry the evidence: the Journal, filled by Watcher components
 * and a camera hook, and DrawRecorder, which holds camera passes, blits, projector draws and
 * immediate calls as commands or as text lines. The fixture empties the first and switches on the
 * second before a test body starts, so a test builds its objects, draws and then reads. The lists
 * are compared whole, so an extra, missing or reordered entry fails.
 */
#include "EngineFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/DrawListener.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/Projector.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/SkyBox.h"
#include "platform/engine/Transform.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using citadel::testing::Journal;

namespace {

// Notes each notification as "<object>.<what>(<camera>)".
class Watcher : public Component, public DrawListener {
public:
    // Optional reaction, run after the journal entry is written. While it is empty the Watcher
    // only logs; a test sets it to draw from inside a running pass.
    std::function<void(Camera&)> onBeforeDrawn;

    void OnCameraAboutToDraw(Camera& camera) override { Journal().push_back(name() + ".AboutToDraw(" + camera.name() + ")"); }
    void OnBeforeDrawn(Camera& camera) override {
        Journal().push_back(name() + ".BeforeDrawn(" + camera.name() + ")");
        if (onBeforeDrawn) onBeforeDrawn(camera);
    }
};

// A two-step glow: the bright parts at half size, then combined.
class Glow : public Component, public ImageEffect {
public:
    // Made per component, so two Glows on one camera do not overwrite each other's properties.
    std::shared_ptr<Material> material = std::make_shared<Material>("Fx/Glow", "glow");

    void OnImageDrawn(RenderTarget& source, RenderTarget* destination) override {
        // Integer halving: a 1280x720 source gives 640x360, and an odd size rounds down.
        auto half = RenderTargetPool::Get(source.width() / 2, source.height() / 2);
        half->SetName("half");
        material->SetFloat("_threshold", 0.8f);
        // This blit comes before _BlurTex is set. The chain test checks that the recorded material
        // of pass 0 lacks that property, so the order of these steps matters.
        Draw::Blit(&source, half.get(), material.get(), 0);
        material->SetTexture("_BlurTex", half);
        // The destination is handed on untouched, so the effect need not know whether it writes to
        // a target between two effects or to the screen.
        Draw::Blit(&source, destination, material.get(), 1);
        // Without this release the chain test's check that lentCount() is 0 after the frame would
        // fail.
        RenderTargetPool::Release(half);
    }
};

class RenderPhaseTest : public EngineTest {
protected:
    RenderPhaseTest() {
        // Journal() hands back one shared list, so entries left by an earlier test must not reach
        // this one's comparisons.
        Journal().clear();
        DrawRecorder::SetRecording(true);
    }
    // The default place is ten units back on Z. Objects at the origin are in view from there and
    // one at z = -50 is not, so these cameras look towards +Z.
    Camera* MakeCamera(const char* name, Vector3 at = {0, 0, -10}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<Camera>();
    }
    // Pairs the renderer with a Watcher on the same object, so being seen by a camera shows up in
    // the Journal. The layer is an index, not a mask.
    GameObject* MakeDrawn(const char* name, Vector3 at, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->SetLayer(layer);
        go->AddComponent<MeshRenderer>();
        go->AddComponent<Watcher>();
        return go;
    }
};

TEST_F(RenderPhaseTest, EachCameraWarnsWhatItSeesBeforeDrawingAfterEveryLateUpdate) {
    Camera* main = MakeCamera("Main");
    // Clears bit 4 only. "hidden" stands at the same point as "floor", so its layer alone keeps it
    // out of the pass.
    main->SetCullMask(~(1 << 4));
    main->gameObject()->AddComponent<Watcher>();
    Camera::AddAboutToDrawHook([](Camera& c) { Journal().push_back("hook(" + c.name() + ")"); });
    MakeDrawn("floor", {0, 0, 0});
    MakeDrawn("hidden", {0, 0, 0}, 4);
    // The camera is at z = -10, which puts this object 40 units behind it.
    MakeDrawn("behind", {0, 0, -50});
    driver.RunFrame(0.1f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hook(Main)", "Main.AboutToDraw(Main)", "floor.BeforeDrawn(Main)"}));
    // The pass is one command for the whole scene; the floor's renderer adds no line of its own.
    EXPECT_EQ(DrawRecorder::Lines(), (std::vector<std::string>{"CameraPass -> screen"}));
    ASSERT_EQ(Camera::Renders().size(), 1u);
    EXPECT_EQ(Camera::Renders().back().view, main->ViewMatrix());

    // Only the Journal is cleared by hand. The recorder is left alone, so finding one command
    // after the second frame shows that it starts afresh.
    Journal().clear();
    driver.RunFrame(0.1f);
    EXPECT_EQ(Journal().size(), 3u) << "once per pass, every frame";
    EXPECT_EQ(DrawRecorder::commands().size(), 1u) << "the list holds the current frame only";
    EXPECT_EQ(DrawRecorder::commands().front().frame, Time::frameCount());
}

TEST_F(RenderPhaseTest, APassMayRenderAnotherCameraButNotItself) {
    Camera* main = MakeCamera("Main");
    Camera* mirror = MakeCamera("Mirror");
    // A disabled camera gets no pass from the frame itself, so the one reflection pass expected
    // below comes from the explicit Render() call.
    mirror->SetEnabled(false);
    mirror->SetTarget(std::make_shared<RenderTarget>(256, 256, 16, TargetFormat::Rgba8, "reflection"));
    GameObject* water = MakeDrawn("water", {0, 0, 0});
    water->GetComponent<Watcher>()->onBeforeDrawn = [&](Camera& camera) {
        // The mirror stands where the main camera does, so its pass can reach this callback too.
        // Returning here keeps that nested pass from switching culling and rendering the mirror
        // again.
        if (&camera != main) return;
        Draw::SetInvertCulling(true);
        mirror->Render();
        Draw::SetInvertCulling(false);
        // The main camera is in the middle of its own pass here. The call must add no command,
        // only the log message checked at the end.
        main->Render();
    };
    driver.RunFrame(0.1f);
    // The main pass started first but is listed last: the mirror's pass, begun from the callback,
    // is recorded before it.
    EXPECT_EQ(DrawRecorder::Lines(), (std::vector<std::string>{"InvertCulling on", "CameraPass -> reflection 256x256",
                                                               "InvertCulling off", "CameraPass -> screen"}));
    const auto& commands = DrawRecorder::commands();
    EXPECT_EQ(commands[1].camera, mirror->instanceId());
    EXPECT_EQ(commands[3].camera, main->instanceId());
    // The first finished render is the mirror's, made while culling was inverted.
    EXPECT_TRUE(Camera::Renders().front().invertCulling);
    EXPECT_TRUE(log.Contains("asked to render inside its own pass"));
}

TEST_F(RenderPhaseTest, ImageEffectsChainThroughPooledTargetsIntoTheCamerasTarget) {
    Screen::SetResolution(1280, 720);
    Camera* main = MakeCamera("Main");
    main->SetClearMode(ClearMode::Sky);
    SceneLighting::SetSkyMaterial(std::make_shared<Material>("Sky/Gradient", "sky"));
    auto* glow = main->gameObject()->AddComponent<Glow>();
    main->gameObject()->AddComponent<Glow>();
    driver.RunFrame(0.1f);
    const auto& c = DrawRecorder::commands();
    // One camera pass plus two blits for each of the two Glows. This is an ASSERT because the
    // lines below index into the list.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].op, DrawOp::CameraPass);
    EXPECT_EQ(c[0].material->shaderName(), "Sky/Gradient");
    // The test does not choose the names of these targets, so it takes them from the commands:
    // where the scene was drawn, and where the first Glow wrote for the second to read.
    const SurfaceRef scene = c[0].destination, between = c[2].destination;
    EXPECT_EQ(c[1].source.id, scene.id);
    EXPECT_EQ(c[3].source.id, between.id);
    EXPECT_NE(scene.id, between.id);
    auto name = [](const SurfaceRef& s) { return s.name + " 1280x720"; };
    EXPECT_EQ(DrawRecorder::Lines(),
              (std::vector<std::string>{"CameraPass -> " + name(scene),
                                        "Blit " + name(scene) + " -> half 640x360 with Fx/Glow pass 0",
                                        "Blit " + name(scene) + " -> " + name(between) + " with Fx/Glow pass 1",
                                        "Blit " + name(between) + " -> half 640x360 with Fx/Glow pass 0",
                                        "Blit " + name(between) + " -> screen with Fx/Glow pass 1"}));
    // Both commands used the same Glow's material, and _BlurTex was set between them. A recorder
    // that kept only a pointer to it would show the property on both.
    EXPECT_FALSE(c[1].material->HasProperty("_BlurTex")) << "the material as it was at the call";
    EXPECT_TRUE(c[2].material->HasProperty("_BlurTex"));
    EXPECT_EQ(RenderTargetPool::lentCount(), 0u);

    glow->SetEnabled(false);
    driver.RunFrame(0.1f);
    // One pass and the two blits of the remaining Glow.
    EXPECT_EQ(DrawRecorder::commands().size(), 3u);
}

TEST_F(RenderPhaseTest, ImmediateCallsAreRecordedExactlyAndKeepTheirOwnState) {
    Immediate::PushMatrix();
    Immediate::LoadOrtho();
    // The material is a temporary that is gone after this statement, so the line compared later
    // rests on what was recorded during the call.
    Draw::MaterialPass(Material("Hidden/Fade", "fade"), 0);
    Immediate::Begin(Primitive::Quads);
    Immediate::Color(Color(0, 0, 0, 0.5f));
    Immediate::Vertex(0, 0, 0);
    Immediate::Vertex(0, 1, 0);
    Immediate::TexCoord(1, 1);
    Immediate::Vertex(1, 1, 0);
    Immediate::Vertex(1, 0, 0);
    EXPECT_TRUE(Immediate::inPrimitive());
    Immediate::End();
    Immediate::PopMatrix();
    // One pop too many, followed by a vertex outside Begin/End. Each must log a message and leave
    // no line, so the list ends with the first PopMatrix and the depth stays at 0 instead of going
    // to -1.
    Immediate::PopMatrix();
    Immediate::Vertex(2, 2, 2);
    EXPECT_EQ(DrawRecorder::Lines(),
              (std::vector<std::string>{"PushMatrix", "LoadOrtho", "MaterialPass Hidden/Fade pass 0", "Begin Quads",
                                        "Color 0 0 0 0.5", "Vertex 0 0 0", "Vertex 0 1 0", "TexCoord 1 1",
                                        "Vertex 1 1 0", "Vertex 1 0 0", "End", "PopMatrix"}));
    EXPECT_EQ(Immediate::matrixDepth(), 0);
    EXPECT_TRUE(log.Contains("PopMatrix on an empty matrix stack"));
    EXPECT_TRUE(log.Contains("Vertex outside Begin/End"));
}

TEST_F(RenderPhaseTest, NothingIsKeptWhileTheRecorderIsOff) {
    DrawRecorder::SetRecording(false);
    MakeCamera("Main");
    // Never popped, so the depth of 1 below also shows that running a frame does not reset the
    // stack.
    Immediate::PushMatrix();
    driver.RunFrame(0.1f);
    EXPECT_TRUE(DrawRecorder::commands().empty());
    EXPECT_EQ(Immediate::matrixDepth(), 1) << "the state is kept all the same";
}

TEST_F(RenderPhaseTest, ProjectorsDrawInThePassesOfCamerasThatSeeTheirLayer) {
    Camera* main = MakeCamera("Main");
    // Only layer 0 is drawn, which is where a new object such as the blob starts.
    main->SetCullMask(1 << 0);
    GameObject* blob = GameObject::Create("blob");
    auto* projector = blob->AddComponent<Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthoHalfHeight(4.6f);
    // The recorded line prints this mask as a plain number: 1 << 9 is 512.
    projector->SetIgnoreLayers(1 << 9);
    projector->SetMaterial(std::make_shared<Material>("Fx/ShadowProjector", "shadow"));
    driver.RunFrame(0.1f);
    EXPECT_EQ(DrawRecorder::Lines(),
              (std::vector<std::string>{"CameraPass -> screen", "Projector Fx/ShadowProjector pass -1 ignore 512"}));
    EXPECT_EQ(DrawRecorder::commands()[1].matrix, projector->ProjectionMatrix() * projector->ViewMatrix());
    // Layer 3 is outside the camera's mask, so the projector's command goes and the camera pass
    // alone remains.
    blob->SetLayer(3);
    driver.RunFrame(0.1f);
    EXPECT_EQ(DrawRecorder::commands().size(), 1u);
}

TEST_F(RenderPhaseTest, ACamerasOwnSkyWinsOverTheScenes) {
    Camera* main = MakeCamera("Main");
    SceneLighting::SetSkyMaterial(std::make_shared<Material>("Sky/Scene"));
    main->gameObject()->AddComponent<SkyBox>()->SetMaterial(std::make_shared<Material>("Sky/Own"));
    main->gameObject()->AddComponent<FlareLayer>();
    driver.RunFrame(0.1f);
    EXPECT_EQ(DrawRecorder::commands().front().material->shaderName(), "Sky/Own");
    // With a solid color clear, neither the camera's own sky nor the scene's is used, and the pass
    // carries no material.
    main->SetClearMode(ClearMode::SolidColor);
    driver.RunFrame(0.1f);
    EXPECT_EQ(DrawRecorder::commands().front().material, nullptr);
}

}  // namespace
