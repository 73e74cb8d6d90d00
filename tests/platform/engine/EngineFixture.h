// A clean engine for each test, and a component that records what happens
// to it into a shared journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Vector.h"
#include "support/LogCapture.h"

namespace citadel::testing {

// Vectors equal per component within `tolerance`.
inline void ExpectNear(engine::Vector3 got, engine::Vector3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine::ResetEngine(); }
    ~EngineTest() override { engine::ResetEngine(); }

    LogCapture log;
    engine::FrameDriver driver;
};

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Writes "<object>.<Event>" to the journal; hooks let a test act inside a
// notification.
class Recorder : public engine::Component {
public:
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onDestroy;
    std::function<void(Recorder&)> onStart;

protected:
    void Note(const char* what) { Journal().push_back(name() + "." + what); }
    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnFocus(bool focused) override { Note(focused ? "Focus(true)" : "Focus(false)"); }
    void OnQuit() override { Note("Quit"); }
};

}  // namespace citadel::testing
