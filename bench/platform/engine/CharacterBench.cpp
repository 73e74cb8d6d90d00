// Characters: combining 8 skinned parts of 5 000 vertices on a 60-bone
// skeleton, beside copying the same vertex data with memcpy; sampling 60
// bones of 100 characters for one frame, beside sampling with a per-key
// linear search; culling 512 registered boxes against a camera's view
// volume, beside testing every box corner against every plane. Each
// benchmark times ours and the baseline in the same loop and reports both,
// their ratio and its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/AnimationClip.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Culling.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SkinCombine.h"
#include "support/Goal.h"

namespace {

using namespace citadel::engine;
using citadel::bench::ReportGoal;
using Clock = std::chrono::steady_clock;

// Times three pieces of character work against plain baselines. The benchmarks share one pattern:
// inputs are built before the loop, then each iteration runs the engine's code and the baseline
// back to back, adding clock readings to two totals that Report and ReportGoal read afterwards. A
// baseline must go through the same data as the engine call beside it, or the ratio means nothing.
// Combining and culling create game objects and so call ResetEngine before building and again at
// the end; sampling works on a clip alone and does not.
constexpr int kBones = 60;
constexpr int kParts = 8;
constexpr int kVerticesPerPart = 5000;
constexpr int kCharacters = 100;
constexpr int kKeys = 40;
constexpr int kCulled = 512;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Call it after the loop, since it divides both totals by the finished iteration count. The ratio
// needs no such division because the count cancels out: 300 us against 200 us gives 1.5, and below
// 1 ours is faster.
void Report(benchmark::State& state, Clock::duration ours, Clock::duration baseline, const char* oursName,
            const char* baselineName) {
    const auto n = static_cast<double>(state.iterations());
    state.counters[oursName] = Micros(ours) / n;
    state.counters[baselineName] = Micros(baseline) / n;
    state.counters["ratio"] = Micros(ours) / Micros(baseline);
}

// --- combining -------------------------------------------------------------

struct CombineFixture {
    std::vector<Transform*> skeleton;
    std::vector<SkinnedPart> parts;

    CombineFixture() {
        Transform* parent = GameObject::Create("Root")->transform();
        skeleton.push_back(parent);
        for (int b = 0; b < kBones; ++b) {
            Transform* bone = GameObject::Create("Bone" + std::to_string(b))->transform();
            // Every sixth bone starts again from the root, which gives ten chains of six: Bone0 to
            // Bone5, Bone6 to Bone11 and so on. The rest hang from the bone made just before.
            bone->SetParent(b % 6 == 0 ? skeleton.front() : parent, false);
            bone->SetLocalPosition({0, 0.1f, 0});
            skeleton.push_back(bone);
            parent = bone;
        }
        for (int p = 0; p < kParts; ++p) parts.push_back(MakePart(p));
    }

    static SkinnedPart MakePart(int p) {
        auto mesh = std::make_shared<Mesh>("part" + std::to_string(p));
        for (int i = 0; i < kVerticesPerPart; ++i) {
            const auto f = static_cast<float>(i);
            mesh->vertices.push_back({std::sin(f), f * 0.001f, std::cos(f)});
            mesh->normals.push_back({0, 1, 0});
            mesh->uv.push_back({f / kVerticesPerPart, 0.5f});
            const auto b = static_cast<std::uint16_t>(i % kBones);
            // The two weights add up to 1 and sit on neighbouring bone indices that wrap, so
            // vertex 59 uses bones 59 and 0.
            mesh->influences.push_back({{b, static_cast<std::uint16_t>((b + 1) % kBones), 0, 0}, {0.75f, 0.25f, 0, 0}});
        }
        for (int s = 0; s < 2; ++s) {
            auto& sub = mesh->subMeshes.emplace_back();
            for (int i = 0; i + 2 < kVerticesPerPart; i += 1) sub.insert(sub.end(), {std::uint32_t(i), std::uint32_t(i + 1), std::uint32_t(i + 2)});
            // The window slides by one vertex, so 5000 vertices give 4998 triangles, or 14994
            // indices. Halving, then dividing and multiplying by 3, keeps the first half in whole
            // triangles: 7497 indices, or 2499 triangles.
            sub.resize(sub.size() / 2 / 3 * 3);
        }
        SkinnedPart part;
        part.mesh = mesh;
        for (int b = 0; b < kBones; ++b) {
            // 7 and 60 share no factor, so b * 7 + p reaches all 60 names once for any p. Part 0
            // starts with Bone0, Bone7, Bone14 and part 1 with Bone1, Bone8, Bone15, so the same
            // bone index names a different bone in each part.
            part.boneNames.push_back("Bone" + std::to_string((b * 7 + p) % kBones));
            mesh->bindPoses.push_back(Matrix4x4::identity());
        }
        part.materials = {std::make_shared<Material>(), std::make_shared<Material>()};
        return part;
    }

    // The bytes combining moves: every vertex array and index of every part.
    std::size_t Bytes() const {
        std::size_t n = 0;
        for (const auto& part : parts) {
            const Mesh& m = *part.mesh;
            // The factor 2 covers positions and normals together, which relies on MakePart pushing
            // one normal per vertex.
            n += m.vertices.size() * sizeof(Vector3) * 2 + m.uv.size() * sizeof(Vector2) +
                 m.influences.size() * sizeof(BoneInfluence);
            for (const auto& sub : m.subMeshes) n += sub.size() * sizeof(std::uint32_t);
        }
        return n;
    }
};

// The buffer must already hold f.Bytes() bytes, as put copies and advances without checking for
// the end. An array added here must be counted in Bytes() too, or the copy runs past the buffer.
void CopyLikeCombining(const CombineFixture& f, std::vector<char>& to) {
    char* out = to.data();
    for (const auto& part : f.parts) {
        const Mesh& m = *part.mesh;
        auto put = [&out](const void* from, std::size_t bytes) {
            std::memcpy(out, from, bytes);
            out += bytes;
        };
        put(m.vertices.data(), m.vertices.size() * sizeof(Vector3));
        put(m.normals.data(), m.normals.size() * sizeof(Vector3));
        put(m.uv.data(), m.uv.size() * sizeof(Vector2));
        put(m.influences.data(), m.influences.size() * sizeof(BoneInfluence));
        for (const auto& sub : m.subMeshes) put(sub.data(), sub.size() * sizeof(std::uint32_t));
    }
}

void BM_CombineEightPartsVersusMemcpy(benchmark::State& state) {
    ResetEngine();
    const CombineFixture f;
    std::vector<char> copy(f.Bytes());
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The result lives until the end of the pass, so freeing it falls after both timed
        // stretches and is charged to neither. The baseline's buffer is allocated once before the
        // loop, so its time is copying alone.
        CombinedSkin combined = CombineSkinnedParts(f.parts, f.skeleton);
        benchmark::DoNotOptimize(combined.mesh->vertices.data());
        ours += Clock::now() - t0;
        t0 = Clock::now();
        CopyLikeCombining(f, copy);
        benchmark::DoNotOptimize(copy.data());
        baseline += Clock::now() - t0;
    }
    Report(state, ours, baseline, "combine_us", "memcpy_us");
    ReportGoal(state, "<= 2 ms", Micros(ours) / static_cast<double>(state.iterations()) <= 2000.0);
    ResetEngine();
}
BENCHMARK(BM_CombineEightPartsVersusMemcpy)->Unit(benchmark::kMicrosecond);

// --- sampling --------------------------------------------------------------

AnimationClipPtr MakeBigClip() {
    auto clip = std::make_shared<AnimationClip>("run");
    clip->SetLoop(true);
    for (int b = 0; b < kBones; ++b) {
        BoneTrack track;
        track.bone = "Bone" + std::to_string(b);
        for (int k = 0; k < kKeys; ++k) {
            // Dividing by 39 rather than 40 puts the first key at 0 and the last at 2, about
            // 0.0513 apart. The three curves of a bone share these times.
            const float t = static_cast<float>(k) / (kKeys - 1) * 2.0f;
            track.position.times.push_back(t);
            track.position.values.push_back({std::sin(t + static_cast<float>(b)), t, 0});
            track.rotation.times.push_back(t);
            track.rotation.values.push_back(Quaternion::AngleAxis(t * 40.0f + static_cast<float>(b), Vector3::up()));
            track.scale.times.push_back(t);
            track.scale.values.push_back({1, 1 + t * 0.1f, 1});
        }
        clip->AddTrack(std::move(track));
    }
    return clip;
}

// The baseline: the same curves, the key found by walking from the first.
template <class T, class Mix>
T NaiveSample(const Curve<T>& curve, float t, Mix mix) {
    // After the walk, k is the last key at or before t, or 0 when t lies before them all. The
    // curve must have at least one key, because times[0] is read on the way out.
    std::size_t k = 0;
    while (k + 1 < curve.times.size() && curve.times[k + 1] <= t) ++k;
    // Outside the keys the end values hold: the first up to times[0], the last from the final time
    // on. Past this line times[k] <= t < times[k + 1], so the divisor below is above zero. In the
    // clip above, t = 0.1 gives k = 1 and f of about 0.95.
    if (k + 1 >= curve.times.size() || t <= curve.times[0]) return curve.values[t <= curve.times[0] ? 0 : k];
    const float f = (t - curve.times[k]) / (curve.times[k + 1] - curve.times[k]);
    return mix(curve.values[k], curve.values[k + 1], f);
}

Quaternion NaiveSlerp(Quaternion a, Quaternion b, float f) {
    return Quaternion::Slerp(a, b, f);
}

void BM_SampleHundredCharactersVersusLinearSearch(benchmark::State& state) {
    const AnimationClipPtr clip = MakeBigClip();
    // One set of cursors per character and bone, made before the loop so that it carries over from
    // frame to frame. The characters are at different times in the clip, so each needs its own.
    std::vector<std::vector<TrackCursors>> cursors(kCharacters, std::vector<TrackCursors>(kBones));
    std::vector<BonePose> poses(static_cast<std::size_t>(kCharacters) * kBones);
    Clock::duration ours{}, baseline{};
    float frameTime = 0;
    for (auto _ : state) {
        frameTime += 1.0f / 30.0f;
        auto t0 = Clock::now();
        for (int c = 0; c < kCharacters; ++c) {
            const float t = clip->WrapTime(frameTime + static_cast<float>(c) * 0.37f);
            for (std::size_t b = 0; b < kBones; ++b)
                clip->SampleTrack(b, t, poses[static_cast<std::size_t>(c) * kBones + b], cursors[static_cast<std::size_t>(c)][b]);
        }
        // Makes the poses count as used before the baseline overwrites the same array.
        benchmark::DoNotOptimize(poses.data());
        ours += Clock::now() - t0;
        t0 = Clock::now();
        for (int c = 0; c < kCharacters; ++c) {
            const float t = clip->WrapTime(frameTime + static_cast<float>(c) * 0.37f);
            for (std::size_t b = 0; b < kBones; ++b) {
                const BoneTrack& track = clip->tracks()[b];
                BonePose& pose = poses[static_cast<std::size_t>(c) * kBones + b];
                pose.position = NaiveSample(track.position, t, &Vector3::LerpUnclamped);
                pose.rotation = NaiveSample(track.rotation, t, &NaiveSlerp);
                pose.scale = NaiveSample(track.scale, t, &Vector3::LerpUnclamped);
            }
        }
        benchmark::DoNotOptimize(poses.data());
        baseline += Clock::now() - t0;
    }
    Report(state, ours, baseline, "sample_us", "linear_search_us");
    ReportGoal(state, "<= 0.5 ms per frame", Micros(ours) / static_cast<double>(state.iterations()) <= 500.0);
}
BENCHMARK(BM_SampleHundredCharactersVersusLinearSearch)->Unit(benchmark::kMicrosecond);

// --- culling ---------------------------------------------------------------

bool NaiveTouches(const ViewPlanes& planes, const Bounds& box) {
    const Vector3 lo = box.min(), hi = box.max();
    for (const Plane& plane : planes) {
        int behind = 0;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose low or high per axis: corner 5 is binary 101, so
            // high x, low y, high z.
            const Vector3 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
            if (plane.SignedDistance(p) < 0.0f) ++behind;
        }
        // One plane with all eight corners behind it is enough to rule the box out. A box outside
        // the view that straddles several planes, with no single one in front of all of it, still
        // counts as touching.
        if (behind == 8) return false;
    }
    return true;
}

void BM_CullFiveHundredTwelveVersusCornerTests(benchmark::State& state) {
    ResetEngine();
    Camera* camera = GameObject::Create("Cam")->AddComponent<Camera>();
    camera->SetAspect(16.0f / 9.0f);
    camera->SetFarPlane(200);
    VisibilityGroup group;
    std::vector<Bounds> boxes;
    for (int i = 0; i < kCulled; ++i) {
        const auto f = static_cast<float>(i);
        // Centres stay within 80 of zero in x and 10 in y, while z runs from -20 to just under
        // 220, so some lie beyond the far plane. Box 19 gets 247 mod 240 - 20 = -13.
        const Bounds box({std::sin(f) * 80.0f, std::cos(f * 0.7f) * 10.0f, std::fmod(f * 13.0f, 240.0f) - 20.0f}, {2, 3, 2});
        boxes.push_back(box);
        group.AddBox(box);
    }
    int visible = 0;
    // Keeps a running count from the reported changes, so the counter shown at the end belongs to
    // the last camera angle and is not an average.
    group.SetOnChange([&visible](int, bool shown) { visible += shown ? 1 : -1; });
    std::vector<bool> naive(kCulled);
    Clock::duration ours{}, baseline{};
    float turn = 0;
    for (auto _ : state) {
        turn += 3.0f;
        camera->transform()->SetEulerAngles({0, turn, 0});
        auto t0 = Clock::now();
        group.Update(*camera);
        ours += Clock::now() - t0;
        t0 = Clock::now();
        const ViewPlanes planes = camera->FrustumPlanes();
        for (std::size_t i = 0; i < boxes.size(); ++i) naive[i] = NaiveTouches(planes, boxes[i]);
        benchmark::DoNotOptimize(naive);
        baseline += Clock::now() - t0;
    }
    state.counters["visible"] = visible;
    Report(state, ours, baseline, "cull_us", "corner_tests_us");
    ReportGoal(state, "<= 20 us", Micros(ours) / static_cast<double>(state.iterations()) <= 20.0);
    ResetEngine();
}
BENCHMARK(BM_CullFiveHundredTwelveVersusCornerTests)->Unit(benchmark::kMicrosecond);

}  // namespace
