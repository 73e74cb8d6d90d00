// Hit-testing one touch against 2 000 widgets with colliders in 20 panels,
// beside a naive test: the ray through the pixel against every collider's
// box in its object's space, with matrices worked out per collider and no
// panel clipping or draw order. The touch lands where no widget is, so
// both look at every collider. The event system measures the colliders once
// a frame ("prepare_us", reported beside) and then tests each touch against
// that; the goal is for the per-touch test.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"
#include "support/Goal.h"

namespace {

using namespace citadel::engine;
using namespace citadel::uikit;
using Clock = std::chrono::steady_clock;

constexpr int kPanels = 20;
constexpr int kPerPanel = 100;
constexpr double kGoalMicroseconds = 20.0;
// Between the widgets of the grid below.
constexpr Vector2 kTouch{645.0f, 365.0f};

struct Scene {
    UIInputHandler* events = nullptr;
    Camera* camera = nullptr;
    std::vector<BoxCollider*> colliders;

    Scene() {
        ResetEngine();
        Screen::SetResolution(1280, 720);
        GameObject* root = GameObject::Create("UI");
        root->AddComponent<UIRoot>();
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetParent(root->transform(), false);
        camera = cam->AddComponent<Camera>();
        events = cam->AddComponent<UIInputHandler>();
        for (int p = 0; p < kPanels; ++p) {
            GameObject* panelObject = GameObject::Create("Panel" + std::to_string(p));
            panelObject->transform()->SetParent(root->transform(), false);
            auto* panel = panelObject->AddComponent<UIPanel>();
            panel->SetDepth(p);
            panel->SetClipping(UIPanel::Clipping::SoftClip);
            panel->SetBaseClipRegion({0.0f, 0.0f, 1200.0f, 700.0f});
            for (int i = 0; i < kPerPanel; ++i) {
                const int n = p * kPerPanel + i;
                GameObject* go = GameObject::Create("W" + std::to_string(n));
                go->transform()->SetParent(panelObject->transform(), false);
                // A 50 x 40 grid of 20 x 16 widgets on a 24 x 18 pitch.
                go->transform()->SetLocalPosition(
                    {-600.0f + 24.0f * static_cast<float>(n % 50), -350.0f + 18.0f * static_cast<float>(n / 50), 0.0f});
                auto* widget = go->AddComponent<UIWidget>();
                widget->SetWidth(20);
                widget->SetHeight(16);
                widget->SetDepth(i);
                auto* collider = go->AddComponent<BoxCollider>();
                collider->size = {20.0f, 16.0f, 0.0f};
                colliders.push_back(collider);
            }
        }
        events->PrepareHitTest();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The naive test: every collider, each time, by ray and box.
GameObject* NaiveHit(const Scene& s, Vector2 pixel) {
    const Ray ray = s.camera->RayThroughPixel({pixel.x, pixel.y, 0.0f});
    GameObject* best = nullptr;
    float bestT = std::numeric_limits<float>::infinity();
    for (BoxCollider* c : s.colliders) {
        const Matrix4x4 toLocal = c->transform()->worldToLocalMatrix();
        const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
        const Vector3 d = toLocal.MultiplyPoint3x4(ray.origin + ray.direction) - o;
        if (std::fabs(d.z) < 1e-12f) continue;
        const float t = (c->center.z - o.z) / d.z;
        const float x = o.x + d.x * t - c->center.x, y = o.y + d.y * t - c->center.y;
        if (std::fabs(x) <= c->size.x * 0.5f && std::fabs(y) <= c->size.y * 0.5f && t < bestT) {
            bestT = t;
            best = c->gameObject();
        }
    }
    return best;
}

void BM_HitTestOneTouchAgainst2000WidgetsVersusNaive(benchmark::State& state) {
    Scene& s = TheScene();
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(s.events->HitTest(kTouch));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(NaiveHit(s, kTouch));
        ours += t1 - t0;
        baseline += Clock::now() - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["hit_test_us"] = oursUs;
    state.counters["naive_us"] = std::chrono::duration<double, std::micro>(baseline).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
    citadel::bench::ReportGoal(state, "<= 20 us per touch", oursUs <= kGoalMicroseconds);
}
BENCHMARK(BM_HitTestOneTouchAgainst2000WidgetsVersusNaive)->Unit(benchmark::kMicrosecond);

// The once-a-frame measuring of the 2 000 colliders, for the record.
void BM_PrepareHitTestOf2000Widgets(benchmark::State& state) {
    Scene& s = TheScene();
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.events->PrepareHitTest();
        total += Clock::now() - t0;
    }
    state.counters["prepare_us"] =
        std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrepareHitTestOf2000Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
