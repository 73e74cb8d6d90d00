// Copies of a 200-object prefab, beside building the same tree object by
// object; and world-to-pixel conversion of 100 000 points in one batch,
// beside converting them one call at a time. The "versus" benchmarks time
// both in one loop and report ours / baseline as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentTypes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"

namespace {

using namespace citadel::engine;
using Clock = std::chrono::steady_clock;

// Measures prefab copying and point conversion, taking its own clock readings where two forms are
// compared. PrefabText and BuildByHand describe one tree in two ways, so a change to one must be
// made in the other, or the ratio compares different work. The decoded prefab, and the camera with
// its points, sit in function-local statics: the first call builds them, later benchmarks reuse
// them, and they are fetched ahead of the loops so that building them is not measured.
constexpr int kGroups = 20;
constexpr int kPerGroup = 9;
constexpr int kPoints = 100000;

// A root, 19 groups of 10 and one of 9: 200 objects, one camera, a collider
// and a renderer on every leaf.
std::string PrefabText() {
    std::string children;
    int objects = 1;
    for (int g = 0; g < kGroups; ++g) {
        std::string leaves;
        // The last group gets 8 leaves instead of 9, which makes 1 + 20 + 19 * 9 + 8 = 200
        // objects; full groups would give 201.
        const int leafCount = g == kGroups - 1 ? kPerGroup - 1 : kPerGroup;
        for (int i = 0; i < leafCount; ++i) {
            // The comma goes before every leaf but the first, so the list does not end in one,
            // which JSON forbids.
            leaves += std::string(i ? "," : "") + R"({"name": "Leaf)" + std::to_string(i) +
                      R"(", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}},
                       {"type": "MeshRenderer", "fields": {"sortingOrder": 3}}]})";
        }
        objects += 1 + leafCount;
        children += std::string(g ? "," : "") + R"({"name": "Group)" + std::to_string(g) +
                    R"(", "rotation": [0, 15, 0], "children": [)" + leaves + "]}";
    }
    if (objects != 200) throw std::logic_error("the benchmark prefab must have 200 objects");
    return R"({"prefab": 1, "root": {"name": "Army", "components": [{"type": "Camera"}], "children": [)" + children +
           "]}}";
}

struct PrefabFixture {
    std::shared_ptr<Prefab> prefab;
    PrefabFixture() {
        // Registration comes before decoding because the text refers to component types by name,
        // such as BoxCollider.
        RegisterEngineComponentTypes();
        std::string error;
        prefab = Prefab::Decode(PrefabText(), &error);
        if (!prefab) throw std::runtime_error(error);
    }
};

PrefabFixture& Fixture() {
    // If the constructor throws, the static stays unbuilt and the next call tries again.
    static PrefabFixture fixture;
    return fixture;
}

// The same tree, object by object, each awake as it is made.
GameObject* BuildByHand() {
    GameObject* root = GameObject::Create("Army");
    root->AddComponent<Camera>();
    for (int g = 0; g < kGroups; ++g) {
        GameObject* group = GameObject::Create("Group" + std::to_string(g));
        group->transform()->SetParent(root->transform(), false);
        group->transform()->SetLocalEulerAngles({0, 15, 0});
        const int leafCount = g == kGroups - 1 ? kPerGroup - 1 : kPerGroup;
        for (int i = 0; i < leafCount; ++i) {
            GameObject* leaf = GameObject::Create("Leaf" + std::to_string(i));
            leaf->transform()->SetParent(group->transform(), false);
            leaf->transform()->SetLocalPosition({1, 0, 0});
            leaf->AddComponent<BoxCollider>()->size = {1, 2, 1};
            leaf->AddComponent<MeshRenderer>()->SetSortingOrder(3);
        }
    }
    return root;
}

// The clock stops before the tree is destroyed, so the returned time covers making it and nothing
// else. Destroying it here keeps trees from piling up over the iterations, which would let later
// passes run in a fuller scene than earlier ones.
template <class Make>
Clock::duration TimeAndDestroy(Make make) {
    const auto t0 = Clock::now();
    GameObject* root = make();
    const auto elapsed = Clock::now() - t0;
    benchmark::DoNotOptimize(root);
    Object::DestroyNow(root);
    return elapsed;
}

void BM_InstantiatePrefabOf200Objects(benchmark::State& state) {
    const Prefab& prefab = *Fixture().prefab;
    Clock::duration total{};
    for (auto _ : state) total += TimeAndDestroy([&] { return prefab.Instantiate(); });
    // The library's own time for this benchmark covers the whole loop body, destruction included.
    // This counter uses the summed return values instead, so it is the figure to read for
    // instantiation alone.
    state.counters["instantiate_us"] = std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstantiatePrefabOf200Objects)->Unit(benchmark::kMicrosecond);

void BM_InstantiateVersusBuildingByHand(benchmark::State& state) {
    const Prefab& prefab = *Fixture().prefab;
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        ours += TimeAndDestroy([&] { return prefab.Instantiate(); });
        baseline += TimeAndDestroy(&BuildByHand);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["instantiate_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["by_hand_us"] = std::chrono::duration<double, std::micro>(baseline).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_InstantiateVersusBuildingByHand)->Unit(benchmark::kMicrosecond);

struct CameraFixture {
    Camera* camera;
    std::vector<Vector3> points;
    std::vector<Vector3> out;
    CameraFixture() {
        GameObject* go = GameObject::Create("Bench Camera");
        go->transform()->SetPosition({3, 12, -20});
        go->transform()->SetEulerAngles({35, -20, 0});
        camera = go->AddComponent<Camera>();
        // Coordinates repeat with periods of 100, 7 and 211, giving x from -50 to 49, y from 0 to
        // 6 and z from 1 to 211. Point 250 becomes (0, 5, 40).
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(static_cast<float>(i % 100) - 50.0f, static_cast<float>(i % 7),
                                static_cast<float>(i % 211) + 1.0f);
        // Sized once here, because Batch writes through a bare pointer and OneByOne by index;
        // neither grows the vector.
        out.resize(points.size());
    }
};

CameraFixture& Cameras() {
    static CameraFixture fixture;
    return fixture;
}

void Batch(CameraFixture& f) { f.camera->WorldToPixelMany(f.points.data(), f.out.data(), f.points.size()); }

void OneByOne(CameraFixture& f) {
    for (std::size_t i = 0; i < f.points.size(); ++i) f.out[i] = f.camera->WorldToPixel(f.points[i]);
}

void BM_WorldToPixel100kPoints(benchmark::State& state) {
    CameraFixture& f = Cameras();
    for (auto _ : state) {
        Batch(f);
        benchmark::DoNotOptimize(f.out.data());
    }
    // kIsRate divides the total by the run's time, so the value passed is all points converted: 50
    // iterations count as 5 000 000.
    state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPoints,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldToPixel100kPoints)->Unit(benchmark::kMicrosecond);

void BM_WorldToPixelBatchVersusOneCallPerPoint(benchmark::State& state) {
    CameraFixture& f = Cameras();
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Batch(f);
        benchmark::DoNotOptimize(f.out.data());
        // One reading ends the batch and starts the baseline, so nothing falls between the two
        // stretches.
        const auto t1 = Clock::now();
        OneByOne(f);
        benchmark::DoNotOptimize(f.out.data());
        ours += t1 - t0;
        baseline += Clock::now() - t1;
    }
    const double n = static_cast<double>(state.iterations()) * kPoints;
    state.counters["batch_Mpoints_per_s"] = n / std::chrono::duration<double>(ours).count() / 1e6;
    state.counters["one_by_one_Mpoints_per_s"] = n / std::chrono::duration<double>(baseline).count() / 1e6;
    // This divides times, not the rates above, so the directions differ: a faster batch raises its
    // rate but lowers the ratio.
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_WorldToPixelBatchVersusOneCallPerPoint)->Unit(benchmark::kMillisecond);

}  // namespace
