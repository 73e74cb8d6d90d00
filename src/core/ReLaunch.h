// A restart of the client in place, advanced one stage per frame by the
// launch component while it is pending:
//   frame 1  the scripts' begin callback; the "Loading" scene; the Lua client
//            disposed; every game-server connection closed;
//   frame 2  nothing;
//   frame 3  the UI cleared (every child of the UI layer but its camera and
//            "UI_UpdatePanel"), the object pool's cached objects destroyed,
//            avatar clips released, every bundle released but the survivors;
//   frame 4  nothing;
//   frame 5  in development mode the loading panel destroyed; the launch
//            sequence runs again (the end action).
// Without a begin callback frame 1 is skipped (the scene and connections stay
// as they are), but the Lua client is still disposed before the launch runs
// again, so "Launch.lua" never runs a second time in the live state. A begin
// callback that fails is tried again in the next frame, at most
// kMaxBeginAttempts times; then the restart goes on without it (logged).
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/engine/Object.h"

namespace citadel::engine {
class GameObject;
}

class ReLaunch {
public:
    static constexpr int kMaxBeginAttempts = 30;

    // Releases every cached avatar clip (the avatar service registers it;
    // until then nothing is cached and nothing happens).
    static void SetAvatarClear(std::function<void()> clear);

    ReLaunch(citadel::Callback<> reStartBegin, std::function<void()> reStartEnd, std::vector<std::string> aliveAssetList);

    // One stage; true once the end action has run.
    bool Update();
    void Dispose() {}

    int step = 0;

private:
    void RunBegin();
    void ClearUI();
    static void ClearObjectPool();
    void ClearAssets();
    void DisposeScripts();

    citadel::Callback<> _reStartBegin;
    std::function<void()> _reStartEnd;
    std::vector<std::string> _aliveAssetList;
    citadel::engine::Handle<citadel::engine::GameObject> _loadingPanel;
    int _beginFailures = 0;
    bool _scriptsDisposed = false;
};
