// The input device the UI reads: the pointer (mouse position and buttons,
// the scroll wheel), touches, keys, typed text and the clipboard.
//
// Nothing reads a real device: every input is injected (by tests, scripts
// and the input replay of "citadel run --input"), so a run is deterministic.
// Injected events wait in a queue; the device takes them in once per frame,
// at the first read of the frame (the UI's event system reads it in its
// Update), and from then on the whole frame sees the same state. Events
// injected later in the frame belong to the next one. The frame's events
// stay readable in the order they were injected, so a press and a release
// in the same frame still make a click. Events waiting from a frame in
// which nothing read the device are dropped, as a real device's would be.
//
// Positions are screen pixels, (0, 0) at the bottom-left corner, as the
// engine's cameras count them. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Vector.h"

namespace citadel::uikit {

// Key codes. Printable keys use their ASCII code (letters in upper case);
// the others are numbered from 256.
enum class UIKey : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    KeypadEnter = 256,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The key's name as input files and scripts spell it ("Return", "A", "7",
// "F5"); "" for a code without one.
std::string UIKeyName(int key);
// The code of a key name (case-sensitive, as UIKeyName spells it); nullopt
// for an unknown name.
std::optional<int> UIKeyFromName(std::string_view name);

enum class UITouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen, as the current frame sees it.
struct UIDeviceTouch {
    int id = 0;
    UITouchPhase phase = UITouchPhase::Began;
    engine::Vector2 position;
    // Movement since the previous frame.
    engine::Vector2 delta;
};

// One injected event. Pointer ids: the mouse's left, right and middle
// buttons are -1, -2 and -3; touches are 0 and up.
struct UIInputEvent {
    enum class Kind { Down, Move, Up, Cancel, Scroll, KeyDown, KeyUp, Text };
    Kind kind = Kind::Move;
    int pointer = -1;
    engine::Vector2 position;
    float scroll = 0;
    int key = 0;
    std::string text;
};

class UIInputDevice {
public:
    static constexpr int kLeftButton = -1;
    static constexpr int kRightButton = -2;
    static constexpr int kMiddleButton = -3;

    // Injection. Buttons: 0 left, 1 right, 2 middle (others are refused,
    // nothing queued). A touch id must be 0 or more; a touch that moves or
    // ends without having begun begins first.
    static bool InjectPointerDown(engine::Vector2 position, int button = 0);
    static void InjectPointerMove(engine::Vector2 position);
    static bool InjectPointerUp(engine::Vector2 position, int button = 0);
    static void InjectScroll(float delta);
    static bool InjectTouch(int id, UITouchPhase phase, engine::Vector2 position);
    static void InjectKeyDown(int key);
    static void InjectKeyUp(int key);
    // A key pressed and released.
    static void InjectKey(int key);
    // Typed text (UTF-8), as the keyboard delivers it to a focused input.
    static void InjectText(std::string text);

    // The frame's view (each call takes in the queue first, once a frame).
    static const std::vector<UIInputEvent>& frameEvents();
    static engine::Vector2 pointerPosition();
    // Whether mouse button 0..2 is held.
    static bool IsPointerHeld(int button);
    static float scrollDelta();
    static const std::vector<UIDeviceTouch>& touches();
    static int touchCount();
    static bool IsKeyHeld(int key);
    // Pressed (released) during this frame.
    static bool IsKeyDown(int key);
    static bool IsKeyUp(int key);
    // What was typed this frame.
    static const std::string& typedText();

    // The engine's clipboard.
    static std::string clipboard();
    static void SetClipboard(std::string text);

    // Forgets all state and queued events (an engine reset does this).
    static void Reset();
};

}  // namespace citadel::uikit
