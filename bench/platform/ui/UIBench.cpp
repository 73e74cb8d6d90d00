// Draw calls of 2 000 widgets in 20 panels after one widget moved, beside
// rebuilding every panel from scratch; and a 1280 x 720 snapshot of them,
// beside a plain Cairo fill of a surface that size. The "versus" benchmarks
// time both in one loop and report ours / baseline as "ratio".
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/snapshot/UISnapshot.h"
#include "support/Goal.h"

namespace {

using namespace citadel::engine;
using namespace citadel::uikit;
using Clock = std::chrono::steady_clock;

// Builds one scene of overlapping widgets and times two kinds of work on it by hand, with clock
// readings inside the benchmark loop. Each benchmark constructs its own scene, whose constructor
// already runs one frame, so first-time building stays out of the figures. Both sides of a
// comparison run in the same iteration and add to separate totals, which become per-iteration
// averages, a ratio and a goal verdict after the loop.
constexpr int kPanels = 20;
constexpr int kPerPanel = 100;

// 20 panels side by side, each a 10 x 10 grid of 24 x 24 texture widgets
// that alternate between two textures every two depths.
struct Screenful {
    FrameDriver driver;
    // Borrowed pointers in creation order, panel by panel: widget i of panel p is at p * 100 + i.
    // Nothing here deletes them.
    std::vector<UITexture*> widgets;

    Screenful() {
        ResetEngine();
        Screen::SetResolution(1280, 720);
        auto* root = GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>();
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetParent(root->transform(), false);
        cam->AddComponent<Camera>();
        std::shared_ptr<PixelTexture> textures[2] = {std::make_shared<PixelTexture>(24, 24),
                                                     std::make_shared<PixelTexture>(24, 24)};
        textures[0]->Fill({200, 40, 40, 255});
        textures[1]->Fill({40, 40, 200, 200});
        for (int p = 0; p < kPanels; ++p) {
            auto* panel = GameObject::Create("Panel" + std::to_string(p))->AddComponent<UIPanel>();
            panel->transform()->SetParent(root->transform(), false);
            // Panel origins run from x = -600 to 540 in steps of 60.
            panel->transform()->SetLocalPosition({-600.0f + 60.0f * static_cast<float>(p), 0, 0});
            panel->SetDepth(p);
            for (int i = 0; i < kPerPanel; ++i) {
                auto* w = GameObject::Create("W" + std::to_string(i))->AddComponent<UITexture>();
                w->transform()->SetParent(panel->transform(), false);
                // i = 37 is column 7, row 3, so it lands at (42, -210). Columns are 6 apart and
                // widgets 24 wide, so neighbours in a row overlap; rows are 30 apart and stay
                // clear of each other.
                w->transform()->SetLocalPosition({static_cast<float>(i % 10) * 6.0f, static_cast<float>(i / 10) * 30.0f - 300.0f, 0});
                w->SetWidth(24);
                w->SetHeight(24);
                w->SetDepth(i);
                // Depths 0 and 1 take the first texture, 2 and 3 the second, 4 and 5 the first
                // again, so a panel switches texture 49 times in depth order.
                w->SetMainTexture(textures[(i / 2) % 2]);
                widgets.push_back(w);
            }
        }
        driver.RunFrame(0.02f);
    }
    ~Screenful() { ResetEngine(); }

    // Walks through the widgets as step grows and wraps after the last; step must not be negative,
    // as the remainder becomes an index. Even steps move left, odd ones right. With 2000 widgets,
    // step 2000 returns to widget 0 with the same sign as step 0.
    void MoveOne(int step) {
        UITexture* w = widgets[static_cast<std::size_t>(step % static_cast<int>(widgets.size()))];
        Vector3 p = w->transform()->localPosition();
        p.x += (step & 1) ? 1.0f : -1.0f;
        w->transform()->SetLocalPosition(p);
    }
};

double Micros(Clock::duration d, benchmark::IterationCount n) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(n);
}

void BM_DrawCallsAfterOneMoveVersusFullRebuild(benchmark::State& state) {
    Screenful ui;
    Clock::duration ours{}, baseline{};
    int step = 0;
    for (auto _ : state) {
        // Moved before the clock starts, so only the panels' reaction is timed.
        ui.MoveOne(step++);
        const auto t0 = Clock::now();
        // Must run before the forced update, which would otherwise take up the move and leave this
        // call nothing to do.
        UIPanel::UpdateAll();
        const auto t1 = Clock::now();
        UIPanel::UpdateAll(true);
        baseline += Clock::now() - t1;
        ours += t1 - t0;
    }
    const double oursUs = Micros(ours, state.iterations());
    state.counters["one_move_us"] = oursUs;
    state.counters["full_rebuild_us"] = Micros(baseline, state.iterations());
    // The iteration count cancels out, so totals suffice: 100 us against 400 us gives 0.25, and
    // below 1 the single move is cheaper.
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
    citadel::bench::ReportGoal(state, "<= 500 us after one move of 2000 widgets", oursUs <= 500.0);
}
BENCHMARK(BM_DrawCallsAfterOneMoveVersusFullRebuild)->Unit(benchmark::kMicrosecond);

void BM_SnapshotVersusPlainFill(benchmark::State& state) {
    Screenful ui;
    UISnapshot snapshot;
    snapshot.Render();  // textures converted once, as a run keeps its renderer
    // Created once, outside the loop, so the baseline pays for filling but not for allocating the
    // surface.
    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        snapshot.Render();
        const auto t1 = Clock::now();
        cairo_t* cr = cairo_create(plain);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // Releases only the context's reference; the surface lives on until it is destroyed after
        // the loop.
        cairo_destroy(cr);
        // Completes any pending drawing before the clock is read.
        cairo_surface_flush(plain);
        baseline += Clock::now() - t1;
        ours += t1 - t0;
    }
    cairo_surface_destroy(plain);
    // Micros gives microseconds, so 30000 becomes 30 ms, the unit of the goal.
    const double oursMs = Micros(ours, state.iterations()) / 1000.0;
    state.counters["snapshot_ms"] = oursMs;
    state.counters["plain_fill_ms"] = Micros(baseline, state.iterations()) / 1000.0;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
    citadel::bench::ReportGoal(state, "<= 30 ms for a 1280x720 snapshot of 2000 widgets", oursMs <= 30.0);
}
BENCHMARK(BM_SnapshotVersusPlainFill)->Unit(benchmark::kMillisecond);

}  // namespace
