// The per-frame update hub. Services and scripts register functions that
// receive the frame time; each frame the hub calls them (over a snapshot,
// see FunctionList) and then runs the tick manager's pass with the same
// frame time. It lives on its own hidden, never-saved scene object named
// "GameLoop", kept across scene loads. Main thread only.
#pragma once

#include <string>

#include "core/runtime/FunctionList.h"
#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"

namespace GameFramework {

class GameLoop : public citadel::engine::Component {
public:
    // The hub, or nullptr until Init has run (or after it was destroyed).
    static GameLoop* Instance();
    // Creates the hub once; does nothing when it exists.
    static void Init();

    // Appends `call`; it receives the frame time in seconds every frame.
    void AddUpdate(citadel::Callback<float> call);
    // Removes the first registered function equal to `call`; an unknown
    // function is ignored.
    void RemoveUpdate(const citadel::Callback<float>& call);
    // Calls `call` once, after `time` seconds of frame time: never during
    // this call, at the earliest in the next pass (time <= 0).
    void DelayCall(citadel::Callback<> call, float time);

    // One pass of the hub with frame time `deltaTime`: the per-frame
    // functions, then the ticks. The engine's Update runs it with the
    // scaled frame time.
    void RunPass(float deltaTime);

    std::size_t UpdateCount() const { return _functionList.GetCount(); }
    std::string TypeName() const override { return "GameLoop"; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    FunctionList<float> _functionList;
};

}  // namespace GameFramework
