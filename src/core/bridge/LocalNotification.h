// Device notifications through the maker's notification plug-in: every call
// packs its arguments and calls one static method of the plug-in class;
// scheduling, display and what a tap opens are the plug-in's.
//
// Numbers from scripts arrive by the binder's rule (whole part, NaN and out
// of range give the smallest value); delays and intervals are seconds and
// cross as 64-bit milliseconds (the multiplication wraps as 64-bit unsigned
// arithmetic does). Without a native side every call throws ScriptError.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Color.h"

namespace Core::Utilities {

class LocalNotification {
public:
    enum class NotificationExecuteMode : std::int32_t { Inexact = 0, Exact = 1, ExactAndAllowWhileIdle = 2 };

    static std::string fullClassName;          // "com.plov.plugins.LocalNotifier"
    static std::string mainActivityClassName;  // "com.plov.plugins.MainActivity"

    // "SetNotification"(id, delay ms, title, message, message, sound, vibrate,
    // lights, bigIcon, bigIcon, colour, executeMode, mainActivityClassName).
    static void SendNotification(std::int32_t id, std::int64_t delay, const std::string& title,
                                 const std::string& message,
                                 citadel::engine::Color bgColor = citadel::engine::Color::white(), bool sound = true,
                                 bool vibrate = true, bool lights = true, const std::string& bigIcon = "app_icon",
                                 NotificationExecuteMode executeMode = NotificationExecuteMode::Inexact);

    // "SetRepeatingNotification"(id, delay ms, title, message, message,
    // timeout ms, sound, vibrate, lights, bigIcon, bigIcon, colour,
    // mainActivityClassName).
    static void SendRepeatingNotification(std::int32_t id, std::int64_t delay, std::int64_t timeout,
                                          const std::string& title, const std::string& message,
                                          citadel::engine::Color bgColor = citadel::engine::Color::white(),
                                          bool sound = true, bool vibrate = true, bool lights = true,
                                          const std::string& bigIcon = "app_icon");

    // "CancelNotification"(id).
    static void CancelNotification(std::int32_t id);

    // The colour as the plug-in takes it: red × 65536 + green × 256 + blue,
    // from 8-bit channels.
    static std::int32_t ToColorInt(citadel::engine::Color color);
};

}  // namespace Core::Utilities
