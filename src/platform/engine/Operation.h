// An engine call that finishes over frames: a scene load, a bundle open.
// Callers keep the shared pointer and look at it once a frame, wait for it
// in a resumable task (co_await), or ask to be called when it is done.
//
// The state changes only on the main thread: work done on a worker thread
// reaches its operation through BackgroundWork, which hands it over at the
// start of a frame. Progress runs from 0 to 1 and reads 1 once done, also
// after a failure (error() then says why).
//
// Some operations hold before their last step until they are allowed to
// finish: a scene load stops at 0.9 while activateWhenReady() is false and
// makes its scene the active one in the first frame after it is switched
// on. Operations without such a step ignore the switch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"

namespace citadel::engine {

class Operation {
public:
    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    float progress() const { return _progress; }
    bool done() const { return _done; }
    // Why it failed, once done; empty on success.
    const std::string& error() const { return _error; }

    bool activateWhenReady() const { return _activateWhenReady; }
    void SetActivateWhenReady(bool allowed) { _activateWhenReady = allowed; }

    // Calls `listener` once, on the main thread, when the operation is done;
    // at once when it is done already. A listener that throws is logged and
    // the others still run.
    void OnDone(Callback<> listener);

protected:
    // Moves progress to `value`, clamped to [0, 1]; it never goes back.
    void SetProgress(float value);
    // Marks the operation done (progress 1) with `error` (empty: success) and
    // calls the listeners. A second call does nothing.
    void Finish(std::string error = {});

private:
    float _progress = 0;
    bool _done = false;
    bool _activateWhenReady = true;
    std::string _error;
    std::vector<Callback<>> _listeners;
};

using OperationPtr = std::shared_ptr<Operation>;

}  // namespace citadel::engine
