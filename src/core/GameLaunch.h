// The spine of the client: a component of the first scene that, in its first
// frame, detects a new application version (wiping the previous version's
// content cache) and then brings the services up through the launch
// sequence (see LaunchSequence.h). A step that fails stops the sequence: the
// failure goes to the engine log and nothing further is brought up. On
// application quit it runs the sequence's quit steps. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ReLaunch.h"
#include "core/runtime/LaunchSequence.h"
#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"

class GameLaunch : public citadel::engine::Component {
public:
    // The launch component, or nullptr before it is created.
    static GameLaunch* Instance();

    // Makes the first scene's launch object, named "GameLaunch".
    static GameLaunch* Create();

    // Registers the start-up steps and configuration listeners of every
    // service the client is built with. Call once before the first scene is
    // made (GameConfig::Create); calling again changes nothing.
    static void JoinServices();

    // Hands `folderPath` to the script file loader; `md5` is accepted and
    // not used. Throws ScriptError when there is no loader, or when the
    // loader cannot load the folder's bundle.
    void AddLuaFolder(const std::string& folderPath, const std::string& md5);

    // Runs the start-up stages from the bundle catalogue to the launch
    // script. False when a step failed (logged); the later steps did not run.
    // A restart's run ends the restart.
    bool StartGame(bool reStart);

    // Asks for a restart in place (see ReLaunch.h): `beginCall` (may be
    // empty) runs in its first frame, the bundles of `aliveAssetList` stay
    // loaded. Ignored while a restart is pending.
    void ReSart(citadel::Callback<> beginCall, std::vector<std::string> aliveAssetList);
    bool IsRestarting() const { return _reLaunch != nullptr; }

    // The current application version number: part 1 of GameConfig's
    // version. When it differs from the one stored on this device, marks
    // isNewApp, deletes the stored version's content cache, clears the
    // downloaded-bundle cache, stores the new number and makes its cache
    // folder. nullopt (error logged) when there is no configuration or its
    // version has no decimal part 1.
    std::optional<int> CheckNewApp();

    // Whether the first frame's start-up has run (successfully or not), and
    // whether a step of it failed.
    bool startupRan() const { return _startupRan; }
    bool startupFailed() const { return _startupFailed; }

    std::string TypeName() const override { return "GameLaunch"; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnQuit() override;

private:
    bool _RunStages(LaunchStage first, LaunchStage last, bool reStart);
    void _FailStartup(const std::string& why);

    std::shared_ptr<ReLaunch> _reLaunch;
    int _appVersion = 0;
    bool _startupRan = false;
    bool _startupFailed = false;
};
