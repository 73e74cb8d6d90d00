// The spine of the client: a component of the first scene that, in its first
// frame, detects a new application version (wiping the previous version's
// content cache), fixes the content paths and brings the services up in a
// fixed order (StartGame). A step that fails stops the sequence: the error
// goes to the engine log and nothing further is brought up. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"

class GameLaunch : public citadel::engine::Component {
public:
    // The launch component, or nullptr before it is created.
    static GameLaunch* Instance();

    // Makes the first scene's launch object, named "GameLaunch".
    static GameLaunch* Create();

    // Brings the services up; on a restart the services made once are found
    // in place. False when a step failed (logged); the later steps did not run.
    bool StartGame(bool reStart);

    // The current application version number: part 1 of GameConfig's
    // version. When it differs from the one stored on this device, marks
    // isNewApp, deletes the stored version's content cache, clears the
    // downloaded-bundle cache, stores the new number and makes its cache
    // folder. nullopt (error logged) when the version text has no decimal
    // part 1.
    std::optional<int> CheckNewApp();

    // Whether the start-up of the first frame ran (successfully or not).
    bool startupRan() const { return _startupRan; }
    // Whether a start-up step failed; the sequence stopped there.
    bool startupFailed() const { return _startupFailed; }

    std::string TypeName() const override { return "GameLaunch"; }

protected:
    void Awake() override;
    void Start() override;

private:
    void _FailStartup(const std::string& why);

    bool _startupRan = false;
    bool _startupFailed = false;
};
