#include "core/runtime/GameLoop.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "core/runtime/Tick.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace GameFramework {
namespace {

using citadel::engine::GameObject;
using citadel::engine::ObjectFlags;

citadel::engine::Handle<GameLoop> g_instance;

// The countdown behind one DelayCall. Its per-frame function is identified
// by the countdown itself, so it can unregister without keeping a copy of
// itself (which would make it own itself).
struct Countdown {
    float remaining;
    citadel::Callback<> call;
};

constexpr std::uintptr_t kCountdownKey = 0x44656c61;  // any fixed value: the target tells them apart

citadel::Callback<float> CountdownIdentity(const Countdown* countdown,
                                           citadel::Callback<float>::Function fn = {}) {
    return citadel::Callback<float>::FromIdentity(std::move(fn), countdown, kCountdownKey);
}

}  // namespace

GameLoop* GameLoop::Instance() { return g_instance.Get(); }

void GameLoop::Init() {
    if (Instance()) return;
    GameObject* go = GameObject::Create("GameLoop");
    go->SetObjectFlags(ObjectFlags::UnlistedUnsaved);
    KeepAcrossLoads(go);
    go->AddComponent<GameLoop>();
}

void GameLoop::Awake() { g_instance = this; }

void GameLoop::OnDestroy() {
    if (g_instance.Get() == this) g_instance = nullptr;
}

void GameLoop::Update() { RunPass(citadel::engine::Time::deltaTime()); }

void GameLoop::RunPass(float deltaTime) {
    _functionList.Call(deltaTime);
    Common::Utils::TickManager::GetIns().Update(deltaTime);
}

void GameLoop::AddUpdate(citadel::Callback<float> call) { _functionList.Add(std::move(call)); }

void GameLoop::RemoveUpdate(const citadel::Callback<float>& call) { _functionList.Remove(call); }

void GameLoop::DelayCall(citadel::Callback<> call, float time) {
    auto countdown = std::make_shared<Countdown>(Countdown{time, std::move(call)});
    const Countdown* identity = countdown.get();
    AddUpdate(CountdownIdentity(identity, [this, countdown](float deltaTime) {
        countdown->remaining -= deltaTime;
        if (countdown->remaining > 0) return;
        RemoveUpdate(CountdownIdentity(countdown.get()));
        countdown->call();
    }));
}

}  // namespace GameFramework
