// The camera activity manager's per-frame step: 512 registered objects (a
// quarter of them moving) culled against a turning camera, each switched on
// or off. Baseline in the same run: the same boxes in a plain array tested
// with the same box-against-planes test and switched through raw pointers,
// i.e. the step without the manager's handles and records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "characters/CameraActiveMgr.h"
#include "platform/engine/Culling.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"
#include "support/Goal.h"

namespace {

using namespace citadel::engine;
using Core::CameraActiveMgr;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 512;
constexpr double kGoalMicros = 20.0;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_CullFiveHundredTwelveRegisteredVersusPlainArray(benchmark::State& state) {
    ResetEngine();
    CameraActiveMgr::Clear();
    Camera* camera = GameObject::Create("Cam")->AddComponent<Camera>();
    camera->SetAspect(16.0f / 9.0f);
    camera->SetFarPlane(200);
    CameraActiveMgr::SetCamera(camera);
    std::vector<GameObject*> objects;
    std::vector<Bounds> boxes;
    for (int i = 0; i < kObjects; ++i) {
        const auto f = static_cast<float>(i);
        GameObject* go = GameObject::Create("Deco");
        go->transform()->SetPosition({std::sin(f) * 80.0f, std::cos(f * 0.7f) * 10.0f, std::fmod(f * 13.0f, 240.0f) - 20.0f});
        go->AddComponent<BoxCollider>()->size = {2, 3, 2};
        CameraActiveMgr::AddActive(go, i % 4, i % 4 == 0);
        objects.push_back(go);
        boxes.push_back(CameraActiveMgr::BoundsOf(*go));
    }
    Clock::duration ours{}, baseline{};
    float turn = 0;
    for (auto _ : state) {
        turn += 3.0f;
        camera->transform()->SetEulerAngles({0, turn, 0});
        auto t0 = Clock::now();
        CameraActiveMgr::UpdateAll();
        ours += Clock::now() - t0;
        t0 = Clock::now();
        const ViewPlanes planes = camera->FrustumPlanes();
        for (std::size_t i = 0; i < boxes.size(); ++i) objects[i]->SetActive(PlanesTouchBox(planes, boxes[i]));
        baseline += Clock::now() - t0;
    }
    const auto n = static_cast<double>(state.iterations());
    const double perFrame = Micros(ours) / n;
    state.counters["manager_us"] = perFrame;
    state.counters["plain_array_us"] = Micros(baseline) / n;
    state.counters["ratio"] = Micros(ours) / Micros(baseline);
    citadel::bench::ReportGoal(state, "<= 20 us per cull of 512", perFrame <= kGoalMicros);
    CameraActiveMgr::Clear();
}
BENCHMARK(BM_CullFiveHundredTwelveRegisteredVersusPlainArray)->Unit(benchmark::kMicrosecond);

}  // namespace
