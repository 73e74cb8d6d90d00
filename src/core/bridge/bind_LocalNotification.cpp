/*
 * Gives scripts the LocalNotification class with optional trailing arguments. A script call
 * reaches Send or SendRepeating, which fill in what was left out and pass the full list on to the
 * C++ class; cancelling has nothing optional and is bound directly.
 */
#include <optional>

#include "core/bridge/LocalNotification.h"
#include "core/bridge/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::core {
namespace {

using Core::Utilities::LocalNotification;
using Mode = LocalNotification::NotificationExecuteMode;
using engine::Color;

// The short forms are the long ones with every optional argument absent.
void Send(std::int32_t id, std::int64_t delay, const std::string& title, const std::string& message,
          std::optional<Color> bgColor, std::optional<bool> sound, std::optional<bool> vibrate,
          std::optional<bool> lights, std::optional<std::string> bigIcon, std::optional<Mode> executeMode) {
    // C++ default arguments are lost when a function is bound by pointer, so the defaults are
    // spelled out here. They repeat those in LocalNotification.h, and a change there must be made
    // here as well. An absent colour becomes white, which is sent as 16777215.
    LocalNotification::SendNotification(id, delay, title, message, bgColor.value_or(Color::white()),
                                        sound.value_or(true), vibrate.value_or(true), lights.value_or(true),
                                        bigIcon.value_or("app_icon"), executeMode.value_or(Mode::Inexact));
}

// Only the arguments from bgColor on may be left out. The interval is required and comes right
// after the delay, both in seconds.
void SendRepeating(std::int32_t id, std::int64_t delay, std::int64_t timeout, const std::string& title,
                   const std::string& message, std::optional<Color> bgColor, std::optional<bool> sound,
                   std::optional<bool> vibrate, std::optional<bool> lights, std::optional<std::string> bigIcon) {
    LocalNotification::SendRepeatingNotification(id, delay, timeout, title, message, bgColor.value_or(Color::white()),
                                                 sound.value_or(true), vibrate.value_or(true), lights.value_or(true),
                                                 bigIcon.value_or("app_icon"));
}

}  // namespace

void Bind_LocalNotification(lua::LuaState& state) {
    using namespace citadel::lua;
    // The two class names are bound by the address of the strings themselves, the same ones
    // CallNotifier and the send methods read.
    Namespace(state, "Core.Utilities")
        .Class<LocalNotification>("LocalNotification")
        .StaticField("fullClassName", &LocalNotification::fullClassName)
        .StaticField("mainActivityClassName", &LocalNotification::mainActivityClassName)
        .Enum<Mode>("NotificationExecuteMode", {{"Inexact", Mode::Inexact},
                                                {"Exact", Mode::Exact},
                                                {"ExactAndAllowWhileIdle", Mode::ExactAndAllowWhileIdle}})
        .Function("SendNotification", &Send)
        .Function("SendRepeatingNotification", &SendRepeating)
        .Function("CancelNotification", &LocalNotification::CancelNotification);
}

}  // namespace citadel::core
