/*
 * Turns each notification request into one static call on the Java class named by fullClassName.
 * The public methods convert delays to milliseconds, switches to 0 or 1 and the colour to one
 * integer, then hand the list to CallNotifier, which turns a native failure into a script error.
 */
#include "core/bridge/LocalNotification.h"

#include <utility>
#include <vector>

#include "platform/engine/ScriptError.h"
#include "platform/java/NativeBridge.h"

namespace Core::Utilities {
namespace {

using citadel::java::NativeValue;

// Multiplies as unsigned because signed overflow is undefined in C++, while unsigned wraps. 90
// gives 90000, and -1 gives -1000.
std::int64_t SecondsToMs(std::int64_t seconds) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) * 1000u);
}

std::int32_t Flag(bool on) { return on ? 1 : 0; }

// The rethrown error names the method, so a script sees which call failed.
void CallNotifier(const char* method, std::vector<NativeValue> args) {
    try {
        citadel::java::NativeBridge::CallStatic(LocalNotification::fullClassName, method, std::move(args));
    } catch (const citadel::java::NativeError& error) {
        throw citadel::ScriptError(std::string("LocalNotification.") + method + ": " + error.what());
    }
}

}  // namespace

// Both names are read afresh at each call, so a changed value applies from the next notification
// on.
std::string LocalNotification::fullClassName = "com.plov.plugins.LocalNotifier";
std::string LocalNotification::mainActivityClassName = "com.plov.plugins.MainActivity";

// Alpha is dropped. Red 255, green 128, blue 0 gives 16711680 + 32768 + 0 = 16744448.
std::int32_t LocalNotification::ToColorInt(citadel::engine::Color color) {
    const citadel::engine::ColorBytes c(color);
    return c.r * 65536 + c.g * 256 + c.b;
}

void LocalNotification::SendNotification(std::int32_t id, std::int64_t delay, const std::string& title,
                                         const std::string& message, citadel::engine::Color bgColor, bool sound,
                                         bool vibrate, bool lights, const std::string& bigIcon,
                                         NotificationExecuteMode executeMode) {
    CallNotifier("SetNotification",
                 {id, SecondsToMs(delay), title, message, message, Flag(sound), Flag(vibrate), Flag(lights), bigIcon,
                  bigIcon, ToColorInt(bgColor), static_cast<std::int32_t>(executeMode), mainActivityClassName});
}

void LocalNotification::SendRepeatingNotification(std::int32_t id, std::int64_t delay, std::int64_t timeout,
                                                  const std::string& title, const std::string& message,
                                                  citadel::engine::Color bgColor, bool sound, bool vibrate,
                                                  bool lights, const std::string& bigIcon) {
    // The order differs from SetNotification: the interval stands between the second message and
    // the sound flag, and no execute mode is sent.
    CallNotifier("SetRepeatingNotification",
                 {id, SecondsToMs(delay), title, message, message, SecondsToMs(timeout), Flag(sound), Flag(vibrate),
                  Flag(lights), bigIcon, bigIcon, ToColorInt(bgColor), mainActivityClassName});
}

void LocalNotification::CancelNotification(std::int32_t id) { CallNotifier("CancelNotification", {id}); }

}  // namespace Core::Utilities
