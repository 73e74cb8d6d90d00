/*
 * Simulates the pointer, touch, keyboard and text devices from injected events. The Inject calls
 * only queue an event, stamped with the current frame. The first read in a frame goes through
 * Sampled, which clears the per-frame values, applies the queue in order and keeps the events for
 * frameEvents. Later reads in that frame see the same result. All of it lives in one shared state,
 * which has no locking.
 */
#include "platform/ui/UIInputDevice.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "platform/engine/Device.h"
#include "platform/engine/Time.h"

namespace citadel::uikit {
namespace {

using engine::Vector2;
using Kind = UIInputEvent::Kind;

// The frame stamp lets Sampled tell fresh events from stale ones, and from those injected before
// an engine reset.
struct Queued {
    std::int64_t frame;  // the frame it was injected in (0 before the first)
    UIInputEvent event;
};

// Pointer, held buttons, held keys and unfinished touches carry over between frames; events,
// scroll, keysDown, keysUp and text last for one frame.
struct DeviceState {
    std::vector<Queued> queued;
    // The frame taken in last; -1 before the first.
    std::int64_t frame = -1;
    std::vector<UIInputEvent> events;
    Vector2 pointer;
    // Indexed by button number, 0 to 2.
    std::array<bool, 3> held{};
    float scroll = 0;
    std::vector<UIDeviceTouch> touches;
    std::set<int> keysHeld, keysDown, keysUp;
    std::string text;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

void Queue(UIInputEvent event) { State().queued.push_back({engine::Time::frameCount(), std::move(event)}); }

// The pointer is good only until the touches vector changes.
UIDeviceTouch* FindTouch(int id) {
    auto& touches = State().touches;
    const auto it = std::find_if(touches.begin(), touches.end(), [id](const UIDeviceTouch& t) { return t.id == id; });
    return it == touches.end() ? nullptr : &*it;
}

bool Finished(UITouchPhase phase) { return phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled; }

// Last frame's ended touches leave; the others stand still until moved.
void StartFrame(DeviceState& s) {
    s.events.clear();
    s.scroll = 0;
    s.keysDown.clear();
    s.keysUp.clear();
    s.text.clear();
    // An ended touch stays readable for the frame in which it ended and is removed here at the
    // next one.
    std::erase_if(s.touches, [](const UIDeviceTouch& t) { return Finished(t.phase); });
    for (auto& t : s.touches) {
        t.phase = UITouchPhase::Stationary;
        t.delta = Vector2::zero();
    }
}

// Folds one event into its touch. A move or release for an unknown id first creates the touch at
// that position, so its delta starts at zero.
void ApplyTouch(const UIInputEvent& e) {
    UIDeviceTouch* touch = FindTouch(e.pointer);
    if (e.kind == Kind::Down || !touch) {
        if (!touch) {
            State().touches.push_back({e.pointer, UITouchPhase::Began, e.position, Vector2::zero()});
            touch = &State().touches.back();
        }
        touch->phase = UITouchPhase::Began;
        if (e.kind == Kind::Down) return;
    }
    // Steps within a frame add up: from x = 10 to 14 and then 20 gives a delta of 10.
    touch->delta += e.position - touch->position;
    touch->position = e.position;
    if (e.kind == Kind::Up) touch->phase = UITouchPhase::Ended;
    else if (e.kind == Kind::Cancel) touch->phase = UITouchPhase::Cancelled;
    else if (touch->phase != UITouchPhase::Began) touch->phase = UITouchPhase::Moved;
}

void ApplyPointer(DeviceState& s, const UIInputEvent& e) {
    // Ids from 0 up are touches, negative ones mouse buttons.
    if (e.pointer >= 0) return ApplyTouch(e);
    s.pointer = e.position;
    // -1, -2 and -3 become 0, 1 and 2. The Inject functions let no other button through, which
    // keeps the index inside `held`.
    const auto button = static_cast<std::size_t>(-e.pointer - 1);
    if (e.kind == Kind::Down) s.held[button] = true;
    if (e.kind == Kind::Up || e.kind == Kind::Cancel) s.held[button] = false;
}

void Apply(DeviceState& s, const UIInputEvent& e) {
    switch (e.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
        case Kind::Cancel: ApplyPointer(s, e); break;
        case Kind::Scroll: s.scroll += e.scroll; break;
        // A key pressed and released within one frame ends up in both keysDown and keysUp but not
        // in keysHeld.
        case Kind::KeyDown:
            s.keysDown.insert(e.key);
            s.keysHeld.insert(e.key);
            break;
        case Kind::KeyUp:
            s.keysUp.insert(e.key);
            s.keysHeld.erase(e.key);
            break;
        case Kind::Text: s.text += e.text; break;
    }
}

// Takes the queue in at the first read of each frame.
DeviceState& Sampled() {
    DeviceState& s = State();
    const std::int64_t frame = engine::Time::frameCount();
    // The frame counter running backwards is the sign of a reset.
    if (frame < s.frame) {
        // The engine was reset: what was injected since still counts.
        std::vector<Queued> kept;
        // If the counter fell from 500 to 2, an event stamped 500 is dropped and one stamped 1 is
        // kept. The survivors are moved out first because Reset empties the queue.
        for (auto& q : s.queued)
            if (q.frame <= frame) kept.push_back(std::move(q));
        UIInputDevice::Reset();
        s.queued = std::move(kept);
    }
    // Anything injected after the first read of a frame waits in the queue for a later frame.
    if (frame == s.frame) return s;
    s.frame = frame;
    StartFrame(s);
    // Events of a frame nobody read are gone, as a real device's would be.
    for (auto& q : s.queued) {
        // A read in frame 7 takes events stamped 6 or 7 and skips those stamped 5.
        if (q.frame < frame - 1) continue;
        Apply(s, q.event);
        // Moved only after Apply, which still reads the event.
        s.events.push_back(std::move(q.event));
    }
    s.queued.clear();
    return s;
}

bool ValidButton(int button) { return button >= 0 && button <= 2; }

UIInputEvent PointerEvent(Kind kind, int pointer, Vector2 position) {
    UIInputEvent e;
    e.kind = kind;
    e.pointer = pointer;
    e.position = position;
    return e;
}

UIInputEvent KeyEvent(Kind kind, int key) {
    UIInputEvent e;
    e.kind = kind;
    e.key = key;
    return e;
}

struct NamedKey {
    const char* name;
    UIKey key;
};

// Serves both directions, UIKeyName and UIKeyFromName, so each name and each key should appear
// once.
constexpr NamedKey kNamedKeys[] = {
    {"Backspace", UIKey::Backspace},     {"Tab", UIKey::Tab},
    {"Return", UIKey::Return},           {"Escape", UIKey::Escape},
    {"Space", UIKey::Space},             {"Delete", UIKey::Delete},
    {"KeypadEnter", UIKey::KeypadEnter}, {"Up", UIKey::Up},
    {"Down", UIKey::Down},               {"Left", UIKey::Left},
    {"Right", UIKey::Right},             {"Home", UIKey::Home},
    {"End", UIKey::End},                 {"PageUp", UIKey::PageUp},
    {"PageDown", UIKey::PageDown},       {"Insert", UIKey::Insert},
    {"LeftShift", UIKey::LeftShift},     {"RightShift", UIKey::RightShift},
    {"LeftControl", UIKey::LeftControl}, {"RightControl", UIKey::RightControl},
    {"LeftAlt", UIKey::LeftAlt},         {"RightAlt", UIKey::RightAlt},
    {"F1", UIKey::F1},                   {"F2", UIKey::F2},
    {"F3", UIKey::F3},                   {"F4", UIKey::F4},
    {"F5", UIKey::F5},                   {"F6", UIKey::F6},
    {"F7", UIKey::F7},                   {"F8", UIKey::F8},
    {"F9", UIKey::F9},                   {"F10", UIKey::F10},
    {"F11", UIKey::F11},                 {"F12", UIKey::F12},
};

// These keys use their character code as key code. Only capitals count: "A" is a key name, "a" is
// not.
bool SingleCharacterKey(int key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

}  // namespace

std::string UIKeyName(int key) {
    if (SingleCharacterKey(key)) return std::string(1, static_cast<char>(key));
    for (const auto& k : kNamedKeys)
        if (static_cast<int>(k.key) == key) return k.name;
    return "";
}

std::optional<int> UIKeyFromName(std::string_view name) {
    if (name.size() == 1 && SingleCharacterKey(name[0])) return name[0];
    for (const auto& k : kNamedKeys)
        if (name == k.name) return static_cast<int>(k.key);
    return std::nullopt;
}

bool UIInputDevice::InjectPointerDown(Vector2 position, int button) {
    if (!ValidButton(button)) return false;
    // Buttons 0, 1 and 2 become -1, -2 and -3, which keeps them apart from touch ids.
    Queue(PointerEvent(Kind::Down, -button - 1, position));
    return true;
}

void UIInputDevice::InjectPointerMove(Vector2 position) { Queue(PointerEvent(Kind::Move, kLeftButton, position)); }

bool UIInputDevice::InjectPointerUp(Vector2 position, int button) {
    if (!ValidButton(button)) return false;
    Queue(PointerEvent(Kind::Up, -button - 1, position));
    return true;
}

void UIInputDevice::InjectScroll(float delta) {
    // Reads State directly, because Sampled would take in the queue as a side effect of injecting.
    UIInputEvent e = PointerEvent(Kind::Scroll, kLeftButton, State().pointer);
    e.scroll = delta;
    Queue(std::move(e));
}

bool UIInputDevice::InjectTouch(int id, UITouchPhase phase, Vector2 position) {
    if (id < 0) return false;
    // Indexed by the numeric value of UITouchPhase, so the order here must follow that enum.
    static constexpr Kind kByPhase[] = {Kind::Down, Kind::Move, Kind::Move, Kind::Up, Kind::Cancel};
    const auto index = static_cast<std::size_t>(phase);
    // Catches values cast to the enum from outside its range.
    if (index >= std::size(kByPhase)) return false;
    Queue(PointerEvent(kByPhase[index], id, position));
    return true;
}

void UIInputDevice::InjectKeyDown(int key) { Queue(KeyEvent(Kind::KeyDown, key)); }
void UIInputDevice::InjectKeyUp(int key) { Queue(KeyEvent(Kind::KeyUp, key)); }

// Both events normally land in the same frame, so IsKeyDown and IsKeyUp are true together while
// IsKeyHeld is false.
void UIInputDevice::InjectKey(int key) {
    InjectKeyDown(key);
    InjectKeyUp(key);
}

void UIInputDevice::InjectText(std::string text) {
    UIInputEvent e;
    e.kind = Kind::Text;
    e.text = std::move(text);
    Queue(std::move(e));
}

// The reference points into the shared state, and its contents change at the first read of a later
// frame; copy what must last longer.
const std::vector<UIInputEvent>& UIInputDevice::frameEvents() { return Sampled().events; }
Vector2 UIInputDevice::pointerPosition() { return Sampled().pointer; }

bool UIInputDevice::IsPointerHeld(int button) {
    // The range check comes first because it guards the array index.
    return ValidButton(button) && Sampled().held[static_cast<std::size_t>(button)];
}

float UIInputDevice::scrollDelta() { return Sampled().scroll; }
const std::vector<UIDeviceTouch>& UIInputDevice::touches() { return Sampled().touches; }
int UIInputDevice::touchCount() { return static_cast<int>(Sampled().touches.size()); }
bool UIInputDevice::IsKeyHeld(int key) { return Sampled().keysHeld.contains(key); }
bool UIInputDevice::IsKeyDown(int key) { return Sampled().keysDown.contains(key); }
bool UIInputDevice::IsKeyUp(int key) { return Sampled().keysUp.contains(key); }
const std::string& UIInputDevice::typedText() { return Sampled().text; }

std::string UIInputDevice::clipboard() { return engine::Device::clipboardText(); }
void UIInputDevice::SetClipboard(std::string text) { engine::Device::SetClipboardText(std::move(text)); }

// Assigns in place, so references to the state stay valid. Queued events are dropped too, and with
// `frame` back at -1 the next read samples afresh.
void UIInputDevice::Reset() { State() = DeviceState{}; }

}  // namespace citadel::uikit
