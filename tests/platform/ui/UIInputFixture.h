// A UI under a 1280 x 720 screen, its root 720 UI units high, so a widget
// at UI position (x, y) sits at pixel (640 + x, 360 + y). Widgets carry a recorder that
// writes the notifications they get into a journal.
#pragma once

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UIEventHandler.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIInputReplay.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::testing {

// Default stream formatting leaves out a zero fraction, so (20, 0) becomes "20,0", the form the
// expected journal lines use; std::to_string would write "20.000000".
inline std::string Text(engine::Vector2 v) {
    std::ostringstream out;
    out << v.x << "," << v.y;
    return out.str();
}

// Turns the notifications its object receives into journal lines such as "A.Click" or
// "A.Drag(20,0)". Every handler goes through Note(), which filters by quiet, records the line and
// then calls onEvent, so a test can react in the middle of a delivery.
class EventRecorder : public engine::Component, public uikit::UIEventHandler {
public:
    // Kinds left out of the journal.
    std::set<std::string> quiet{"Hover", "Select", "Tooltip"};
    // Runs right after the line is in the journal, and not for kinds in quiet. It may change the
    // scene or even destroy this recorder's object.
    std::function<void(EventRecorder&, const std::string&)> onEvent;

    void OnSubmit() override { Note("Submit"); }
    void OnClick() override { Note("Click"); }
    void OnDoubleClick() override { Note("DoubleClick"); }
    void OnHover(bool on) override { Note("Hover", on ? "true" : "false"); }
    void OnPress(bool on) override { Note("Press", on ? "true" : "false"); }
    void OnSelect(bool on) override { Note("Select", on ? "true" : "false"); }
    // The cast cuts off a fraction, so a scroll of 0.5 would be written as 0.
    void OnScroll(float d) override { Note("Scroll", std::to_string(static_cast<int>(d))); }
    void OnDragStart() override { Note("DragStart"); }
    void OnDrag(engine::Vector2 d) override { Note("Drag", Text(d)); }
    void OnDragOver(engine::GameObject* g) override { Note("DragOver", g ? g->name() : "none"); }
    void OnDragOut(engine::GameObject* g) override { Note("DragOut", g ? g->name() : "none"); }
    void OnDragEnd() override { Note("DragEnd"); }
    void OnDrop(engine::GameObject* g) override { Note("Drop", g ? g->name() : "none"); }
    void OnKey(int key) override { Note("Key", std::to_string(key)); }
    void OnText(const std::string& text) override { Note("Text", text); }
    void OnTooltip(bool on) override { Note("Tooltip", on ? "true" : "false"); }

private:
    void Note(const std::string& kind, const std::string& argument = "") {
        if (quiet.contains(kind)) return;
        const std::string entry = name() + "." + kind + (argument.empty() ? "" : "(" + argument + ")");
        // The line is recorded before the hook runs, and the hook call comes last, because the
        // hook may destroy this recorder; code after it must not touch the members.
        Journal().push_back(entry);
        if (onEvent) onEvent(*this, entry);
    }
};

// Builds the scene the input tests share: a root, an orthographic camera with the event system on
// the same object, and a panel that takes the widgets. Tests add widgets with Widget(), then let
// Play() feed a script to the input device and run frames, during which the event system notifies
// the recorders.
class UIInputTest : public EngineTest {
protected:
    UIInputTest() {
        // The device's state is static and outlives a test, so it is reset here and again in the
        // destructor.
        uikit::UIInputDevice::Reset();
        Journal().clear();
        engine::Screen::SetResolution(1280, 720);
        root = engine::GameObject::Create("UI");
        root->AddComponent<uikit::UIRoot>();
        engine::GameObject* cameraObject = Child("Camera", root);
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetProjection(engine::Projection::Orthographic);
        // Half of the screen's 720 pixels, which makes one UI unit one pixel.
        camera->SetOrthoHalfHeight(360.0f);
        // A near plane behind the camera keeps widgets at z = 0, or slightly in front at -1,
        // within the drawn range.
        camera->SetNearPlane(-10.0f);
        camera->SetFarPlane(10.0f);
        events = cameraObject->AddComponent<uikit::UIInputHandler>();
        panel = Child("Panel", root)->AddComponent<uikit::UIPanel>();
    }
    ~UIInputTest() override { uikit::UIInputDevice::Reset(); }

    static engine::GameObject* Child(const std::string& name, engine::GameObject* parent) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }

    // A widget of w x h centred at (x, y) under `parent` (the panel when
    // nullptr), with a collider and a recorder.
    engine::GameObject* Widget(const std::string& name, float x, float y, float w = 100, float h = 100,
                               engine::GameObject* parent = nullptr) {
        engine::GameObject* go = Child(name, parent ? parent : panel->gameObject());
        go->transform()->SetLocalPosition({x, y, 0.0f});
        auto* widget = go->AddComponent<uikit::UIWidget>();
        widget->SetWidth(static_cast<int>(w));
        widget->SetHeight(static_cast<int>(h));
        // The collider takes the widget's size, so the area that can be hit matches the area it
        // covers.
        go->AddComponent<engine::BoxCollider>()->size = {w, h, 0.0f};
        go->AddComponent<EventRecorder>();
        return go;
    }

    // Plays an input script to its end, and one frame more; its frames and
    // times count from now.
    void Play(const std::string& script) {
        std::string error;
        auto replay = uikit::UIInputReplay::Parse(script, "test", error);
        // A failed ASSERT leaves Play() but not the test that called it, which goes on with its
        // checks as if no input had come.
        ASSERT_TRUE(replay) << error;
        // The engine's counters run on from earlier Play() calls, so both starting points are
        // subtracted below and "frame 1" means the first frame of this script.
        const std::int64_t firstFrame = engine::Time::frameCount();
        const double start = engine::Time::preciseUnscaledTime();
        while (!replay->finished()) {
            // Events go in before the frame that handles them, so the number and time passed are
            // those of the frame about to run: 1 and 1/30 s on the first pass.
            replay->InjectDue(engine::Time::frameCount() + 1 - firstFrame, engine::Time::preciseUnscaledTime() + double{kFrame} - start);
            driver.RunFrame(kFrame);
        }
        // Gives the last event a frame to settle, such as an ended touch, which leaves the device
        // a frame after it ends.
        driver.RunFrame(kFrame);
    }

    // Scripts and delays are matched through this step: 0.5 s is 15 frames.
    static constexpr float kFrame = 1.0f / 30.0f;
    engine::GameObject* root = nullptr;
    engine::Camera* camera = nullptr;
    uikit::UIInputHandler* events = nullptr;
    uikit::UIPanel* panel = nullptr;
};

}  // namespace citadel::testing
