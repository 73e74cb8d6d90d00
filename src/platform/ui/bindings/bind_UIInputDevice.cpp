/*
 * Lets Lua feed synthetic pointer, touch, key and text input into UIInputDevice and read the
 * device state back. Small helpers turn native failures into script errors or empty results before
 * they reach the script. Two touch types are registered because the device's own touches and the
 * handler's current touch are separate records. The UIInputDevice class in Lua also carries
 * currentTouch and selectedObject, which are served by UIInputHandler.
 */
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {
namespace {

using engine::GameObject;
using engine::Vector2;

// Turns a key name into its numeric code for the by-name forms of KeyDown, KeyUp and Key, and is
// also bound to Lua under its own name. An unknown name raises a script error that quotes it, so
// no key is injected for it.
int KeyCode(const std::string& name) {
    const auto key = UIKeyFromName(name);
    if (!key) throw ScriptError("unknown key \"" + name + "\"");
    return *key;
}

// Takes the result of an injection that has already been tried, not the button number, so the
// device stays the one place that decides which buttons are valid.
void CheckedButton(bool accepted) {
    if (!accepted) throw ScriptError("the button must be 0 (left), 1 (right) or 2 (middle)");
}

// Copies the handler's touch so the script holds a snapshot that later input does not change. With
// no current touch the result is empty.
std::optional<UITouch> CurrentTouch() {
    const UITouch* t = UIInputHandler::currentTouch();
    return t ? std::optional<UITouch>(*t) : std::nullopt;
}

// Looks up a device touch by zero-based position in the list, not by its id.
std::optional<UIDeviceTouch> DeviceTouch(int index) {
    const auto& touches = UIInputDevice::touches();
    // Negative values are turned away before the cast to size_t, which would turn them into huge
    // indexes. With two touches, 0 and 1 are accepted and 2 gives an empty result.
    if (index < 0 || index >= static_cast<int>(touches.size())) return std::nullopt;
    return touches[static_cast<std::size_t>(index)];
}

}  // namespace

void Bind_UIInputDevice(lua::LuaState& state) {
    using namespace citadel::lua;
    // pressed, current and dragged are object handles, so they are resolved with Get() when the
    // script reads them, even on a copied touch.
    Namespace(state, "")
        .Class<UITouch>("UITouch")
        .ReadOnlyField("id", &UITouch::id)
        .ReadOnlyField("position", &UITouch::position)
        .ReadOnlyField("delta", &UITouch::delta)
        .ReadOnlyField("pressPosition", &UITouch::pressPosition)
        .Property("pressed", [](const UITouch& t) { return t.pressed.Get(); })
        .Property("current", [](const UITouch& t) { return t.current.Get(); })
        .Property("dragged", [](const UITouch& t) { return t.dragged.Get(); })
        .ReadOnlyField("isDown", &UITouch::isDown)
        .ReadOnlyField("dragStarted", &UITouch::dragStarted);
    Namespace(state, "")
        .Class<UIDeviceTouch>("UIDeviceTouch")
        .ReadOnlyField("id", &UIDeviceTouch::id)
        .ReadOnlyField("phase", &UIDeviceTouch::phase)
        .ReadOnlyField("position", &UIDeviceTouch::position)
        .ReadOnlyField("delta", &UIDeviceTouch::delta);
    // The key functions are registered twice, once for a numeric code and once for a name. The
    // named form converts through KeyCode first and then makes the same injection call.
    Namespace(state, "")
        .Class<UIInputDevice>("UIInputDevice")
        .Enum<UITouchPhase>("TouchPhase", {{"Began", UITouchPhase::Began},
                                           {"Moved", UITouchPhase::Moved},
                                           {"Stationary", UITouchPhase::Stationary},
                                           {"Ended", UITouchPhase::Ended},
                                           {"Cancelled", UITouchPhase::Cancelled}})
        .Function("PointerDown", [](float x, float y, std::optional<int> button) {
            // A missing button counts as 0, the left one, here and in PointerUp and Click.
            CheckedButton(UIInputDevice::InjectPointerDown({x, y}, button.value_or(0)));
        })
        .Function("PointerMove", [](float x, float y) { UIInputDevice::InjectPointerMove({x, y}); })
        .Function("PointerUp", [](float x, float y, std::optional<int> button) {
            CheckedButton(UIInputDevice::InjectPointerUp({x, y}, button.value_or(0)));
        })
        .Function("Click", [](float x, float y, std::optional<int> button) {
            // The pointer is moved first, so it is already at the target when the press is
            // injected.
            UIInputDevice::InjectPointerMove({x, y});
            // A rejected button throws here, so the release below is skipped, though the move has
            // already been injected.
            CheckedButton(UIInputDevice::InjectPointerDown({x, y}, button.value_or(0)));
            // The result is not checked again, because the same button was accepted by the press
            // just above.
            UIInputDevice::InjectPointerUp({x, y}, button.value_or(0));
        })
        .Function("Scroll", &UIInputDevice::InjectScroll)
        .Function("Touch", [](int id, UITouchPhase phase, float x, float y) {
            // A false result covers both a bad id and a bad phase, so the message names the two
            // conditions together.
            if (!UIInputDevice::InjectTouch(id, phase, {x, y}))
                throw ScriptError("a touch needs an id of 0 or more and a phase of UIInputDevice.TouchPhase");
        })
        .Function("KeyDown", [](int key) { UIInputDevice::InjectKeyDown(key); })
        .Function("KeyDown", [](const std::string& name) { UIInputDevice::InjectKeyDown(KeyCode(name)); })
        .Function("KeyUp", [](int key) { UIInputDevice::InjectKeyUp(key); })
        .Function("KeyUp", [](const std::string& name) { UIInputDevice::InjectKeyUp(KeyCode(name)); })
        .Function("Key", [](int key) { UIInputDevice::InjectKey(key); })
        .Function("Key", [](const std::string& name) { UIInputDevice::InjectKey(KeyCode(name)); })
        .Function("Text", [](std::string text) { UIInputDevice::InjectText(std::move(text)); })
        .Function("KeyCode", &KeyCode)
        .Function("KeyName", &UIKeyName)
        .StaticProperty("pointerPosition", &UIInputDevice::pointerPosition)
        .Function("IsPointerHeld", &UIInputDevice::IsPointerHeld)
        .StaticProperty("scrollDelta", &UIInputDevice::scrollDelta)
        .StaticProperty("touchCount", &UIInputDevice::touchCount)
        .Function("GetTouch", &DeviceTouch)
        .Function("IsKeyHeld", &UIInputDevice::IsKeyHeld)
        .Function("IsKeyDown", &UIInputDevice::IsKeyDown)
        .Function("IsKeyUp", &UIInputDevice::IsKeyUp)
        .StaticProperty("typedText", [] { return UIInputDevice::typedText(); })
        .StaticProperty("clipboard", &UIInputDevice::clipboard, &UIInputDevice::SetClipboard)
        .StaticProperty("currentTouch", &CurrentTouch)
        .StaticProperty("selectedObject", &UIInputHandler::selectedObject, &UIInputHandler::SetSelectedObject);
}

}  // namespace citadel::uikit
