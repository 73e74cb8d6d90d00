// The input controls, driven through the event system by injected input.
#include <gtest/gtest.h>

#include "UIInputFixture.h"
#include "platform/engine/Device.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButtonControl.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/UISliderControl.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToggleControl.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Drives buttons, toggles, sliders, scroll bars, text fields and drag forwarders with scripted
// input and checks what they show and report. A test places a control on an object made by
// Widget(), whose collider lets the event system find it, then calls Play() and reads the control
// once the script has run. Callbacks append to local lists, so the order of reports can be
// compared as well as the final state. Script positions are pixels and widget positions are UI
// units from the centre, so (0, 0) is pixel (640, 360).
class UIControlsTest : public citadel::testing::UIInputTest {};

TEST_F(UIControlsTest, AButtonShowsItsStatesAndCallsItsCallbacksOnClick) {
    auto* button = Widget("Button", 0, 0)->AddComponent<UIButtonControl>();
    button->normalSprite = "btn_normal";
    button->pressedSprite = "btn_down";
    auto* face = Child("Face", button->gameObject())->AddComponent<UISprite>();
    // The target is a child object, so the checks on face below show that the sprite name and
    // colour reach an object other than the button's own.
    button->SetTweenTarget(face->gameObject());
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Play("frame 1 move 640 360");
    EXPECT_EQ(button->state(), UIButtonControl::State::Hover);
    EXPECT_EQ(button->currentSprite(), "btn_normal") << "a state without a sprite keeps the normal one";
    Play("frame 1 down 640 360");
    EXPECT_EQ(button->state(), UIButtonControl::State::Pressed);
    EXPECT_EQ(button->currentSprite(), "btn_down");
    EXPECT_EQ(button->currentColor(), button->pressedColor);
    EXPECT_EQ(face->spriteName(), "btn_down");
    EXPECT_EQ(face->color(), button->pressedColor);
    // The pointer is still over the button when it is released, so the state falls back to Hover
    // rather than to the normal one.
    Play("frame 1 up 640 360");
    EXPECT_EQ(button->state(), UIButtonControl::State::Hover);
    EXPECT_EQ(clicks, 1);

    // Disabling the button switches its collider off too, so the click that follows finds nothing
    // to hit and the count stays at 1.
    button->SetIsEnabled(false);
    Play("frame 1 click 640 360");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->state(), UIButtonControl::State::Disabled);
    EXPECT_FALSE(button->gameObject()->GetComponent<BoxCollider>()->enabled());
}

TEST_F(UIControlsTest, TogglesOfAGroupKeepOneOn) {
    std::vector<UIToggleControl*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        // i = 0, 1, 2 gives x = -200, 0, 200, so the toggles are centred on pixels 440, 640 and
        // 840; at 100 wide they don't overlap.
        auto* t = Widget("T" + std::to_string(i), -200.0f + 200.0f * static_cast<float>(i), 0)
                      ->AddComponent<UIToggleControl>();
        t->group = 1;
        // i is captured by value because the callback outlives the loop step that made it. An
        // entry reads "1+" when toggle 1 goes on and "1-" when it goes off.
        t->onChange.Add([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    auto* mark = Child("Mark", toggles[1]->gameObject());
    toggles[1]->SetCheckmark(mark);
    // Attaching the mark already applies the toggle's value: toggle 1 is off, so the mark is
    // hidden before any input.
    EXPECT_FALSE(mark->activeSelf());
    toggles[0]->SetValue(true);
    Play("frame 1 click 640 360\nframe 20 click 640 360");  // the middle one, twice
    // The first click turns 0 off and then 1 on, in that order. The second click lands on a toggle
    // that is already on, and since the group keeps one on, it changes nothing and adds no entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "1+"}));
    EXPECT_TRUE(toggles[1]->value());
    EXPECT_TRUE(mark->activeSelf());

    toggles[2]->group = 0;
    // The two clicks add "2+" and "2-". Toggle 1 keeps its value because toggle 2 has left group
    // 1.
    Play("frame 1 click 840 360\nframe 20 click 840 360");
    EXPECT_EQ(changes.back(), "2-") << "a toggle of no group flips each click";
    EXPECT_TRUE(toggles[1]->value());
}

TEST_F(UIControlsTest, ASliderFollowsThePointerInSteps) {
    GameObject* go = Widget("Slider", 0, 0, 200, 20);  // pixels 540..740
    auto* slider = go->AddComponent<UISliderControl>();
    GameObject* thumb = Child("Thumb", go);
    slider->SetThumb(thumb);
    std::vector<float> seen;
    slider->onChange.Add([&seen](float v) { seen.push_back(v); });
    struct Case {
        int steps;
        const char* script;
        float value;
        float thumbX;
    };
    // Value is (x - 540) / 200 and the thumb sits at -100 + 200 * value: pixel 590 gives 0.25 and
    // -50. The drag ends at 800, past the slider's end, and is held at 1. With 5 steps the stops
    // are 0, 0.25, 0.5, 0.75 and 1; with 3 they are 0, 0.5 and 1, so pixel 550 (0.05) snaps to 0.
    // The cases share one slider and run in this order.
    const Case cases[] = {
        {0, "frame 1 click 590 360", 0.25f, -50.0f},
        {0, "frame 1 down 640 360\nframe 2 move 700 365\nframe 3 up 800 365", 1.0f, 100.0f},
        {5, "frame 1 click 655 360", 0.5f, 0.0f},   // 0.575 snaps to 0.5
        {3, "frame 1 click 550 360", 0.0f, -100.0f},
    };
    for (const Case& c : cases) {
        slider->SetNumberOfSteps(c.steps);
        Play(c.script);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.script;
        EXPECT_NEAR(thumb->transform()->localPosition().x, c.thumbX, 1e-3f) << c.script;
    }
    // The last case moves the value from 0.5 to 0, so the final report must be 0.
    EXPECT_EQ(seen.back(), 0.0f);
}

TEST_F(UIControlsTest, AScrollBarCentresItsThumbOnThePress) {
    auto* bar = Widget("Bar", 0, 0, 20, 200)->AddComponent<UIScrollBarControl>();  // vertical, 260..460
    bar->SetBarSize(0.5f);
    struct Case {
        float y;
        float value;
    };
    // A bar size of 0.5 makes the thumb 100 of the bar's 200 pixels, so its centre can travel from
    // 310 to 410 and the value is (y - 310) / 100. 410 gives 1 and 360 gives 0.5, while 300 would
    // give -0.1 and is held at 0.
    for (const Case c : {Case{410, 1.0f}, Case{360, 0.5f}, Case{300, 0.0f}}) {
        // std::to_string writes the float as "410.000000", so the script's coordinates have to
        // accept a fraction.
        Play("frame 1 click 640 " + std::to_string(c.y));
        EXPECT_FLOAT_EQ(bar->value(), c.value) << c.y;
    }
}

TEST_F(UIControlsTest, ATextFieldTakesWhatItsValidationAndLimitAllow) {
    auto* field = Widget("Field", 0, 0)->AddComponent<UITextField>();
    field->defaultText = "Name";
    EXPECT_EQ(field->shownText(), "Name");
    struct Case {
        UITextField::Validation validation;
        int limit;
        const char* typed;
        const char* value;
    };
    // A limit of 0 means no limit. The limit counts characters, not bytes: "héll" is four
    // characters though é takes two bytes in UTF-8. Integer keeps a minus sign at the start and
    // drops the later one, Float keeps the first point and drops the second, and Alphanumeric lets
    // é go along with the punctuation and the space.
    const Case cases[] = {
        {UITextField::Validation::None, 0, "héllo 世界", "héllo 世界"},
        {UITextField::Validation::None, 4, "héllo", "héll"},
        {UITextField::Validation::Integer, 0, "-12-3a4", "-1234"},
        {UITextField::Validation::Float, 0, "3.1.4x", "3.14"},
        {UITextField::Validation::Alphanumeric, 0, "a-b_c 9é", "abc9"},
    };
    std::vector<std::string> submitted;
    field->onSubmit.Add([&submitted](std::string v) { submitted.push_back(v); });
    for (const Case& c : cases) {
        // One field serves all the cases, so its text, rule and limit are set anew before the
        // typing.
        field->SetValue("");
        field->validation = c.validation;
        field->characterLimit = c.limit;
        // The click has to come first, as it selects the field and text and keys go to the
        // selected object. Return then submits the value.
        Play(std::string("frame 1 click 640 360\nframe 2 text ") + c.typed + "\nframe 3 key Return");
        EXPECT_EQ(field->value(), c.value) << c.typed;
        // The caret is counted in bytes and stands at the end after typing: "héllo 世界" is 8
        // characters but puts it at 13.
        EXPECT_EQ(field->caretPosition(), static_cast<int>(field->value().size()));
    }
    EXPECT_EQ(submitted.back(), "abc9");

    // The loop leaves the Alphanumeric rule behind, which dropped é and punctuation above, so it
    // is lifted before such text is used.
    field->validation = UITextField::Validation::None;
    field->SetValue("世界");
    Device::SetClipboardText("!");
    // The field is still selected from the loop's last click. Backspace removes 界 as a whole, all
    // three of its bytes, and V pastes the clipboard because LeftControl is held down around it.
    Play("frame 1 key Backspace\nframe 2 keydown LeftControl\nframe 2 key V\nframe 3 keyup LeftControl");
    EXPECT_EQ(field->value(), "世!");
    // Pixel (10, 10) is outside the field, so the press takes the selection away and the text
    // after it has nowhere to go.
    Play("frame 1 click 10 10\nframe 2 text ignored");
    EXPECT_FALSE(field->isSelected());
    EXPECT_EQ(field->value(), "世!");
}

// Stands in for a scroll view: it logs the notifications a forwarder sends through the
// UIScrollReceiver interface, in the order they come, so a test can compare the whole list.
class Receiver : public Component, public UIScrollReceiver {
public:
    std::vector<std::string> calls;
    void OnScrollPress(bool p) override { calls.push_back(p ? "press" : "release"); }
    void OnScrollDrag(Vector2 d) override { calls.push_back("drag " + citadel::testing::Text(d)); }
    void OnScrollWheel(float d) override { calls.push_back("wheel " + std::to_string(static_cast<int>(d))); }
};

TEST_F(UIControlsTest, AForwarderPassesPressesDragsAndTheWheelToItsScrollView) {
    auto* receiver = Child("ScrollView", root)->AddComponent<Receiver>();
    auto* forwarder = Widget("Item", 0, 0)->AddComponent<UIDragScrollForwarder>();
    Play("frame 1 down 640 360\nframe 2 move 640 400\nframe 3 up 640 400\nframe 4 scroll 2");
    EXPECT_TRUE(receiver->calls.empty()) << "no scroll view set";
    forwarder->SetScrollView(receiver->gameObject());
    Play("frame 1 down 640 360\nframe 2 move 640 400\nframe 3 up 640 400\nframe 4 scroll 2");
    // The same script that left no trace without a scroll view now arrives complete. The move from
    // y 360 to 400 comes through as one drag of 0,40, between the press and the release.
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"press", "drag 0,40", "release", "wheel 2"}));
}

TEST_F(UIControlsTest, ClonesKeepTheControlsSettings) {
    GameObject* go = Widget("Button", 0, 0);
    auto* button = go->AddComponent<UIButtonControl>();
    button->normalSprite = "n";
    // The target is a child of the button's object, so cloning the object clones the target with
    // it.
    button->SetTweenTarget(Child("Face", go));
    auto* field = go->AddComponent<UITextField>();
    field->SetValue("v");
    field->characterLimit = 3;
    GameObject* copy = Instantiate(*go);
    ASSERT_NE(copy, nullptr);
    auto* copiedButton = copy->GetComponent<UIButtonControl>();
    EXPECT_EQ(copiedButton->normalSprite, "n");
    // The reference must be redirected to the copy's own Face. Were it copied as it stands, the
    // clone's button would tint and swap the sprite of the original.
    EXPECT_EQ(copiedButton->tweenTarget(), copy->transform()->Find("Face")->gameObject());
    EXPECT_EQ(copy->GetComponent<UITextField>()->value(), "v");
    EXPECT_EQ(copy->GetComponent<UITextField>()->characterLimit, 3);
}

}  // namespace
