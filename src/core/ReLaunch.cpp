/*
 * Restarts the client in stages spread over several calls of Update. While a begin callback is
 * held, a call goes to RunBegin and the step counter stands still; once the callback is dropped,
 * each call takes one step, of which only 1 and 3 do work. Step 1 clears the UI, the pool and the
 * assets, and notes the loading panel in _loadingPanel, which step 3 reads. _scriptsDisposed is
 * shared by both paths, so the Lua client and the connections are closed before the end action
 * whichever path was taken.
 */
#include "core/ReLaunch.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "assets/AssetManager.h"
#include "assets/SceneCite.h"
#include "core/LuaClientExtend.h"
#include "core/runtime/GameConfig.h"
#include "net/TcpGameClientForLua.h"
#include "platform/engine/Camera.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace {

using citadel::engine::EngineLog;
using citadel::engine::GameObject;
using citadel::engine::Object;
using citadel::engine::Transform;

constexpr const char* kLoadingPanel = "UI_UpdatePanel";

// The holder is a local static, built on first use, so SetAvatarClear may be called at any point
// of start-up, even from another file's static initialisation.
std::function<void()>& AvatarClear() {
    static std::function<void()> clear;
    return clear;
}

// Handles to all the objects are taken before the first is destroyed. If destroying one takes
// another of the list with it, the later handle gives null and is skipped, where a raw pointer
// would dangle.
void DestroyAllNow(const std::vector<GameObject*>& objects) {
    std::vector<citadel::engine::Handle<GameObject>> handles(objects.begin(), objects.end());
    for (const auto& handle : handles)
        if (GameObject* go = handle.Get()) Object::DestroyNow(go);
}

// Returns a copy of the list, because destroying a child changes the parent's own list while it
// would still be walked.
std::vector<GameObject*> ChildObjects(const Transform& parent) {
    std::vector<GameObject*> children;
    for (Transform* child : parent.children()) children.push_back(child->gameObject());
    return children;
}

}  // namespace

void ReLaunch::SetAvatarClear(std::function<void()> clear) { AvatarClear() = std::move(clear); }

ReLaunch::ReLaunch(citadel::Callback<> reStartBegin, std::function<void()> reStartEnd,
                   std::vector<std::string> aliveAssetList)
    : _reStartBegin(std::move(reStartBegin)),
      _reStartEnd(std::move(reStartEnd)),
      _aliveAssetList(std::move(aliveAssetList)) {}

bool ReLaunch::Update() {
    if (_reStartBegin) {
        RunBegin();
        return false;
    }
    // The counter moves on before the work, so a stage that throws is not run again. With a begin
    // callback that succeeds at once, frame 1 leaves step at 0, and frames 2 to 5 see s = 0, 1, 2
    // and 3.
    const int s = step++;
    if (s == 1) {
        // One try covers all three: the first that throws skips those after it, and the restart
        // still goes on to step 3.
        try {
            ClearUI();
            ClearObjectPool();
            ClearAssets();
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "ReLaunch.Clear");
        }
    } else if (s == 3) {
        const GameConfig* config = GameConfig::instance();
        if (config && config->useLocalAssets && _loadingPanel) {
            Object::DestroyNow(_loadingPanel.Get());
            _loadingPanel = nullptr;
        }
        if (!_scriptsDisposed) DisposeScripts();
        // The member is emptied before the call, so the end action can run at most once, even if
        // it throws.
        if (auto end = std::exchange(_reStartEnd, nullptr)) end();
        return true;
    }
    return false;
}

void ReLaunch::RunBegin() {
    try {
        _reStartBegin();
    } catch (...) {
        EngineLog::LogException(std::current_exception(), "ReLaunch.reStartBegin");
        // Failures 1 to 29 return here with the callback kept, so the next Update tries again; the
        // 30th falls through and is treated like a success.
        if (++_beginFailures < kMaxBeginAttempts) return;
        EngineLog::LogError("ReLaunch: the begin callback failed " + std::to_string(_beginFailures) +
                            " times; the restart goes on without it");
    }
    // Dropping the callback is what lets Update start counting steps.
    _reStartBegin = nullptr;
    GameFramework::AssetManager::LoadScene("Loading");
    DisposeScripts();
}

// The Lua client goes first so the scripts hear "OnLuaDispose" while their
// connections still exist.
void ReLaunch::DisposeScripts() {
    // Set before the two calls, so step 3 does not dispose a second time if one of them throws.
    _scriptsDisposed = true;
    GameFramework::LuaClientExtend::DisposeLuaClient();
    GameFramework::Net::TcpGameClientForLua::Close();
}

void ReLaunch::ClearUI() {
    Transform* layer = GameFramework::SceneCite::uiLayer2D();
    if (!layer) return;
    const citadel::engine::Camera* uiCamera = GameFramework::SceneCite::uiCamera2D();
    // Without a UI camera this stays null, which matches no child, so only the loading panel is
    // spared.
    const GameObject* cameraObject = uiCamera ? uiCamera->gameObject() : nullptr;
    std::vector<GameObject*> doomed;
    for (GameObject* child : ChildObjects(*layer)) {
        if (child == cameraObject) continue;
        if (child->name() == kLoadingPanel) {
            _loadingPanel = child;
            continue;
        }
        doomed.push_back(child);
    }
    DestroyAllNow(doomed);
}

void ReLaunch::ClearObjectPool() {
    if (GameObject* pool = GameObject::Find("_CachePool")) DestroyAllNow(ChildObjects(*pool->transform()));
}

void ReLaunch::ClearAssets() {
    if (const auto& clear = AvatarClear()) clear();
    if (GameFramework::AssetManager* assets = GameFramework::AssetManager::Instance()) assets->Clear(_aliveAssetList);
}
