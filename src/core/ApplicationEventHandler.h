// The scripts' hub for the application's quit, pause and focus changes, and
// the second keeper of the recent-error history: besides the history it
// appends every recorded error to the file "errorLog" in the content cache
// folder (one file per application version, since that folder is).
//
// It lives on its own hidden, never-saved object "ApplicationEventHandler"
// kept across scene loads, and survives restarts. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/reporting/ErrorHistory.h"
#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/EngineLog.h"

class ApplicationEventHandler : public citadel::engine::Component {
public:
    static ApplicationEventHandler* Instance();
    // Creates the handler once; does nothing when it exists.
    static void Init();

    std::string playerId;
    void SetPlayerId(const std::string& pId) { playerId = pId; }

    // Callbacks run in the order added; one added twice runs twice; Remove
    // takes out its most recent addition (nothing when absent). A callback
    // that fails ends that event's pass, logged.
    void AddQuitCallback(citadel::Callback<> func);
    void RemoveQuitCallback(const citadel::Callback<>& func);
    void AddPauseCallback(citadel::Callback<bool> func);
    void RemovePauseCallback(const citadel::Callback<bool>& func);
    void AddFocusCallback(citadel::Callback<bool> func);
    void RemoveFocusCallback(const citadel::Callback<bool>& func);

    std::string GetLogError() const { return _errors.text(); }
    // One engine log line into the history and, when recorded, "errorLog".
    void OnLogError(const std::string& condition, const std::string& stackTrace, citadel::engine::LogKind type);

    std::string TypeName() const override { return "ApplicationEventHandler"; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnQuit() override;
    void OnPause(bool paused) override;
    void OnFocus(bool focused) override;

private:
    std::vector<citadel::Callback<>> _AppQuitCallback;
    std::vector<citadel::Callback<bool>> _AppPauseCallback;
    std::vector<citadel::Callback<bool>> _AppFocusCallback;
    citadel::diagnostics::ErrorHistory _errors{citadel::diagnostics::ErrorHistory::TracebackRule::WhenEngineStackEmpty};
    citadel::engine::EngineLog::ListenerId _listener = 0;
};
