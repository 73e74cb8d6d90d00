/*
 * Passes application events on to registered callbacks and keeps a record of logged errors. Init
 * makes the single object, whose Awake publishes it as the instance and starts listening to the
 * engine log. From then on each log line goes to the history, and only lines the history accepts
 * are written to the file. Each event has its own callback list, and all the lists share the same
 * removal and run helpers.
 */
#include "core/ApplicationEventHandler.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "assets/AssetConst.h"
#include "platform/engine/GameObject.h"
#include "util/file/FileTool.h"

namespace {

using citadel::engine::EngineLog;

// A handle and not a raw pointer, so it reads null once the component is destroyed.
citadel::engine::Handle<ApplicationEventHandler> g_instance;

template <class F>
void RemoveLast(std::vector<F>& list, const F& func) {
    // A reverse iterator's base is one past its element, hence the extra step. In A, B, A, C,
    // removing A finds index 2, and next(it).base() points at index 2 too, so A, B, C remains.
    const auto it = std::find(list.rbegin(), list.rend(), func);
    if (it != list.rend()) list.erase(std::next(it).base());
}

// Runs a snapshot of `list` so a callback may change the list; the first
// failure ends the pass.
template <class F, class... A>
void RunAll(const std::vector<F>& list, const char* event, A... args) {
    // A callback added during the pass first runs at the next event, and one removed during it
    // still runs this time.
    const std::vector<F> snapshot = list;
    for (const F& callback : snapshot) {
        try {
            callback(args...);
        } catch (...) {
            EngineLog::LogException(std::current_exception(), std::string("ApplicationEventHandler.") + event);
            return;
        }
    }
}

// The format gives 19 characters for a four-digit year, which fits the buffer with its terminator.
std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

}  // namespace

ApplicationEventHandler* ApplicationEventHandler::Instance() { return g_instance.Get(); }

void ApplicationEventHandler::Init() {
    if (Instance()) return;
    citadel::engine::GameObject* go = citadel::engine::GameObject::Create("ApplicationEventHandler");
    go->SetObjectFlags(citadel::engine::ObjectFlags::UnlistedUnsaved);
    KeepAcrossLoads(go);
    go->AddComponent<ApplicationEventHandler>();
}

void ApplicationEventHandler::Awake() {
    g_instance = this;
    // The latest handler to wake becomes the instance.
    citadel::engine::Handle<ApplicationEventHandler> self(this);
    // The listener captures a handle and not this, so a log line that arrives after the handler is
    // gone is dropped.
    _listener = EngineLog::AddListener(
        [self](const std::string& condition, const std::string& stackTrace, citadel::engine::LogKind kind) {
            if (ApplicationEventHandler* handler = self.Get()) handler->OnLogError(condition, stackTrace, kind);
        });
}

void ApplicationEventHandler::OnDestroy() {
    EngineLog::RemoveListener(_listener);
    // Cleared only by its current owner, so destroying an older handler leaves a newer one in
    // place.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void ApplicationEventHandler::OnLogError(const std::string& condition, const std::string& stackTrace,
                                         citadel::engine::LogKind type) {
    // An empty result means the history did not record this line, and then nothing is written to
    // the file either.
    const auto entry = _errors.Record(condition, stackTrace, type);
    if (!entry) return;
    // A failed write is ignored: the history still has the entry.
    Core::FileTool::WriteAllText(AssetConst::localCacheURI() + "errorLog", LocalStamp() + ":\t" + *entry, true);
}

void ApplicationEventHandler::AddQuitCallback(citadel::Callback<> func) { _AppQuitCallback.push_back(std::move(func)); }
void ApplicationEventHandler::RemoveQuitCallback(const citadel::Callback<>& func) { RemoveLast(_AppQuitCallback, func); }
void ApplicationEventHandler::AddPauseCallback(citadel::Callback<bool> func) {
    _AppPauseCallback.push_back(std::move(func));
}
void ApplicationEventHandler::RemovePauseCallback(const citadel::Callback<bool>& func) {
    RemoveLast(_AppPauseCallback, func);
}
void ApplicationEventHandler::AddFocusCallback(citadel::Callback<bool> func) {
    _AppFocusCallback.push_back(std::move(func));
}
void ApplicationEventHandler::RemoveFocusCallback(const citadel::Callback<bool>& func) {
    RemoveLast(_AppFocusCallback, func);
}

void ApplicationEventHandler::OnQuit() { RunAll(_AppQuitCallback, "OnQuit"); }
void ApplicationEventHandler::OnPause(bool paused) { RunAll(_AppPauseCallback, "OnPause", paused); }
void ApplicationEventHandler::OnFocus(bool focused) { RunAll(_AppFocusCallback, "OnFocus", focused); }
