// Per-frame costs of two effects with many instances:
//  - 500 trajectory curves of 64 points whose ends all move every frame
//    (the change test, the curve and the line's points), against the bare
//    curve arithmetic into a plain array (baseline). Goal <= 0.3 ms a frame.
//  - one clipping pass of 200 particle systems under 20 nested clipping
//    panels (the nearest-clipper test, the overlap of the rectangles, the
//    shared copies and the rectangle on each), against computing the
//    overlap and setting the rectangle on 200 materials directly
//    (baseline). Goal <= 0.2 ms a pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "effects/ParticleClipping.h"
#include "effects/TrajectoryCurve.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/ui/UIPanel.h"
#include "support/Goal.h"

namespace {

using citadel::bench::ReportGoal;
using citadel::effects::ui_wuqidandao_001;
using citadel::engine::GameObject;
using citadel::engine::Vector3;

constexpr int kCurves = 500;
constexpr int kPoints = 64;
constexpr int kSystems = 200;
constexpr int kPanels = 20;

// Call it after the loop with a time taken just before it: 30 ms over 100 iterations gives 0.3 ms.
double MsPerIteration(std::chrono::steady_clock::time_point begin, benchmark::State& state) {
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / static_cast<double>(state.iterations());
}

// Builds the curves and keeps plain pointers to the components and end transforms. They are for
// use only until the benchmark resets the engine.
struct Curves {
    std::vector<ui_wuqidandao_001*> curves;
    std::vector<citadel::engine::Transform*> ends;
    Curves() {
        for (int i = 0; i < kCurves; ++i) {
            GameObject* go = GameObject::Create("Shot");
            go->AddComponent<citadel::engine::LineRenderer>();
            auto* from = GameObject::Create("From")->transform();
            auto* to = GameObject::Create("To")->transform();
            // The index becomes the z coordinate, so the ends start apart, from (10, 0, 0) to (10,
            // 0, 499).
            to->SetPosition({10, 0, static_cast<float>(i)});
            auto* c = go->AddComponent<ui_wuqidandao_001>();
            c->startPoint = citadel::engine::Handle<citadel::engine::Transform>(from);
            c->endPoint = citadel::engine::Handle<citadel::engine::Transform>(to);
            c->resolution = kPoints;
            curves.push_back(c);
            ends.push_back(to);
        }
        citadel::engine::FrameDriver driver;
        driver.RunFrame(1.0f / 30);  // every curve starts
    }
};

void BM_TrajectoryFrame(benchmark::State& state) {
    Curves scene;
    float step = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step += 0.01f;
        // Only the end points move, by 0.01 upwards per iteration, so the change test below has a
        // new position to find for each curve.
        for (auto* end : scene.ends) end->Translate({0, 0.01f, 0});
        // The loop makes the calls itself instead of running engine frames, which keeps other
        // per-frame work out of the figure. When the positions have changed, the || skips the
        // curvature test.
        for (ui_wuqidandao_001* c : scene.curves)
            if (c->PositionsChanged() || c->CurvatureChanged()) {
                c->UpdateCurve();
                c->RecordPositions();
            }
        benchmark::DoNotOptimize(scene.curves.back()->lineRenderer()->positions().data());
    }
    const double ms = MsPerIteration(begin, state);
    state.counters["frame_ms"] = ms;
    ReportGoal(state, "<= 0.3 ms a frame for 500 curves of 64 points", ms <= 0.3);
    citadel::engine::ResetEngine();
}
BENCHMARK(BM_TrajectoryFrame)->Unit(benchmark::kMicrosecond);

void BM_TrajectoryBaselineArithmetic(benchmark::State& state) {
    // One output vector per curve, kept outside the loop so that capacity gained in one iteration
    // can serve the next.
    std::vector<std::vector<Vector3>> out(kCurves);
    float y = 0;
    for (auto _ : state) {
        y += 0.01f;
        // The end points follow those of the measured scene: in the third iteration curve 7 runs
        // to (10, 0.03, 7). No transforms, change test or line renderer take part.
        for (int i = 0; i < kCurves; ++i)
            ui_wuqidandao_001::CurvePoints({0, 0, 0}, {10, y, static_cast<float>(i)}, 1, kPoints,
                                           out[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(out.back().data());
    }
}
BENCHMARK(BM_TrajectoryBaselineArithmetic)->Unit(benchmark::kMicrosecond);

// Each panel is the child of the one before, and all particle systems hang under the innermost,
// which also carries the clipper. The materials list is separate from the renderers' shared
// material and serves only the direct baseline.
struct ClippedScene {
    citadel::effects::ParticleSystemClipperTwo* clipper = nullptr;
    std::vector<citadel::uikit::UIPanel*> panels;
    std::vector<std::shared_ptr<citadel::engine::Material>> materials;
    ClippedScene() {
        GameObject::Create("UIRootPrefab");
        GameObject* parent = nullptr;
        for (int i = 0; i < kPanels; ++i) {
            GameObject* go = GameObject::Create("Panel");
            if (parent) go->transform()->SetParent(parent->transform(), false);
            // The offset is local and adds up along the chain: the first panel stands at x = 1 and
            // the twentieth at x = 20.
            go->transform()->SetLocalPosition({1, 0, 0});
            auto* panel = go->AddComponent<citadel::uikit::UIPanel>();
            panel->SetClipping(citadel::uikit::UIPanel::Clipping::SoftClip);
            // The third value falls from 400 to 381 along the chain, so with the offsets no two
            // panels have the same region and the overlap must be worked out from differing
            // rectangles.
            panel->SetBaseClipRegion({0, 0, 400.0f - static_cast<float>(i), 300});
            panels.push_back(panel);
            parent = go;
        }
        // All 200 renderers are given this one material, which lets the clipper share a copy
        // between them.
        auto glow = std::make_shared<citadel::engine::Material>("Particles/Glow", "Glow");
        for (int i = 0; i < kSystems; ++i) {
            GameObject* go = GameObject::Create("Fx");
            go->transform()->SetParent(parent->transform(), false);
            go->SetLayer(5);
            go->AddComponent<citadel::engine::ParticleSystem>();
            go->AddComponent<citadel::engine::ParticleSystemRenderer>()->SetSharedMaterial(glow);
            // The baseline gets a material per system, so its 200 writes go to 200 separate
            // objects.
            materials.push_back(std::make_shared<citadel::engine::Material>("Particles/Glow", "Glow"));
        }
        // Added once the panels and systems are in place, so the frame below starts it on the
        // complete scene.
        clipper = parent->AddComponent<citadel::effects::ParticleSystemClipperTwo>();
        citadel::engine::FrameDriver driver;
        driver.RunFrame(1.0f / 30);  // the clipper starts and makes its copy
    }
};

void BM_ParticleClipPass(benchmark::State& state) {
    ClippedScene scene;
    const auto begin = std::chrono::steady_clock::now();
    // Clip is called directly, so no other frame work is counted. Building the scene and the
    // clipper's first frame lie before the start time.
    for (auto _ : state) scene.clipper->Clip();
    const double ms = MsPerIteration(begin, state);
    state.counters["pass_ms"] = ms;
    ReportGoal(state, "<= 0.2 ms a pass for 200 systems under 20 panels", ms <= 0.2);
    citadel::engine::ResetEngine();
}
BENCHMARK(BM_ParticleClipPass)->Unit(benchmark::kMicrosecond);

// Uses the same scene for its panels and materials but never calls the clipper inside the loop.
void BM_ParticleClipBaselineDirect(benchmark::State& state) {
    ClippedScene scene;
    for (auto _ : state) {
        // Starts wider than the panels' rectangles, so the first panel replaces all four edges.
        citadel::engine::Vector4 rect(-1e5f, -1e5f, 1e5f, 1e5f);
        for (const auto* p : scene.panels) {
            const auto r = citadel::effects::PanelClipRect(*p, {});
            // x and y are the lower edges and keep the larger value, z and w the upper edges and
            // keep the smaller. In one direction, -150 to 150 followed by -140 to 160 leaves -140
            // to 150.
            rect = {std::max(rect.x, r.x), std::max(rect.y, r.y), std::min(rect.z, r.z), std::min(rect.w, r.w)};
        }
        // The overlap is computed once per pass and then written to each material, with no search
        // for the nearest clipper.
        for (const auto& m : scene.materials) m->SetVector("_Area", rect);
        benchmark::DoNotOptimize(rect);
    }
    citadel::engine::ResetEngine();
}
BENCHMARK(BM_ParticleClipBaselineDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
