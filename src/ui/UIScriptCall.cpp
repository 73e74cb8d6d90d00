#include "ui/UIScriptCall.h"

namespace Core::Common {

namespace {
UIScriptCall::Call& Slot() {
    static UIScriptCall::Call call;
    return call;
}
}  // namespace

void UIScriptCall::Set(Call call) { Slot() = std::move(call); }

void UIScriptCall::Invoke(std::string_view funcName, citadel::lua::LuaValue arg) {
    // A copy: the call may replace the slot (a restart disposing the client).
    if (const Call call = Slot()) call(funcName, std::move(arg));
}

}  // namespace Core::Common
