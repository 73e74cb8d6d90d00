#include <string>

#include "platform/lua/LuaBind.h"
#include "util/Util.h"
#include "util/detail/Bindings.h"

namespace citadel::util {

void Bind_Util(lua::LuaState& state) {
    using namespace citadel::lua;
    using std::string;
    Namespace(state, "")
        .Class<Util>("Util")
        .Function("ReqForbidConfig", [](const string& url) { Util::ReqForbidConfig(url); })
        .Function("ReqForbidConfig", [](const string& url, int index) { Util::ReqForbidConfig(url, index); })
        .Function("IsForbidConfigInit", [] { return Util::IsForbidConfigInit(); })
        .Function("IsForbidConfigInit", [](int index) { return Util::IsForbidConfigInit(index); })
        .Function("IsStringForbid", [](const string& str) { return Util::IsStringForbid(str); })
        .Function("IsStringForbid", [](const string& str, int index) { return Util::IsStringForbid(str, index); })
        .Function("ReqSensitiveConfig", &Util::ReqSensitiveConfig)
        .Function("InitSensitiveString", &Util::InitSensitiveString)
        .Function("IsSensitiveConfigInit", &Util::IsSensitiveConfigInit)
        .Function("ReplaceSensitiveString", &Util::ReplaceSensitiveString);
}

}  // namespace citadel::util
