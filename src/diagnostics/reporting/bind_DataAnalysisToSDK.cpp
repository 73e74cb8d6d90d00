/*
 * Describes the analytics class to Lua: the shared instance, the event type texts as fields, and
 * the sending methods. Scripts can pass the event data as a table or as ready JSON text, and both
 * end in the same C++ path. The small lambdas pick the overload and replace absent texts with
 * empty ones before the call.
 */
#include "diagnostics/reporting/DataAnalysisToSDK.h"
#include "diagnostics/reporting/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::diagnostics {
namespace {

using Sdk = DataAnalysisToSDK;
using Map = std::map<std::string, std::string>;

}  // namespace

// Scripts can use the shared instance or construct an object of their own. Such an object has its
// own event type texts and its own memory of whether the plug-in was found, so a text changed on
// one is not changed on the other.
void Bind_DataAnalysisToSDK(lua::LuaState& state) {
    using namespace citadel::lua;
    // The quoted names are what scripts use, so renaming a C++ member should change the pointer
    // beside it and leave the quoted name alone.
    Namespace(state, "")
        .Class<Sdk>("DataAnalysisToSDK")
        .Constructor<>()
        .StaticProperty("Instantce", [] { return &Sdk::Instantce(); })
        .Field("DataType_InstallApp", &Sdk::DataType_InstallApp)
        .Field("DataType_ExtractDataStart", &Sdk::DataType_ExtractDataStart)
        .Field("DataType_ExtractDataFinish", &Sdk::DataType_ExtractDataFinish)
        .Field("DataType_GetGameVersionData", &Sdk::DataType_GetGameVersionData)
        .Field("DataType_StartDownResource", &Sdk::DataType_StartDownResource)
        .Field("DataType_FirstByteDown", &Sdk::DataType_FirstByteDown)
        .Field("DataType_DownPercent", &Sdk::DataType_DownPercent)
        .Field("DataType_DownResourceHalf", &Sdk::DataType_DownResourceHalf)
        .Field("DataType_FinishDownResource", &Sdk::DataType_FinishDownResource)
        .Field("DataType_ExtractUPKStart", &Sdk::DataType_ExtractUPKStart)
        .Field("DataType_ExtractUPKHalf", &Sdk::DataType_ExtractUPKHalf)
        .Field("DataType_ExtractUPKFinish", &Sdk::DataType_ExtractUPKFinish)
        .Field("DataType_PreloadFinish", &Sdk::DataType_PreloadFinish)
        .Field("DataType_OpenStartGameScreen", &Sdk::DataType_OpenStartGameScreen)
        .Field("DataType_SDKLoginSuccess", &Sdk::DataType_SDKLoginSuccess)
        .Field("DataType_ClickGoToGameBtn", &Sdk::DataType_ClickGoToGameBtn)
        .Field("DataType_CreateCharacter", &Sdk::DataType_CreateCharacter)
        .Field("DataType_SuccessJoinGameWorld", &Sdk::DataType_SuccessJoinGameWorld)
        .Field("DataType_StartTutorial", &Sdk::DataType_StartTutorial)
        .Field("DataType_LevelAchieved", &Sdk::DataType_LevelAchieved)
        .Field("DataType_VIPAchieved", &Sdk::DataType_VIPAchieved)
        .Field("DataType_FinishTutorial", &Sdk::DataType_FinishTutorial)
        .Field("DataType_OpenPayment", &Sdk::DataType_OpenPayment)
        .Field("DataType_PaymentSuccess", &Sdk::DataType_PaymentSuccess)
        .Field("DataType_PaymentFail", &Sdk::DataType_PaymentFail)
        .Field("DataType_RoleInfoData", &Sdk::DataType_RoleInfoData)
        // The table form first: a Lua string is not a table, but a table is
        // never taken for a string.
        .Method("SendGameDataToSDK",
                [](Sdk& self, const std::string& infoType, const Map& data) { self.SendGameDataToSDK(infoType, data); })
        .Method("SendGameDataToSDK", [](Sdk& self, const std::optional<std::string>& infoType,
                                        const std::optional<std::string>& jsonParam) {
            // An absent infoType becomes "" and so meets the empty check, which logs an error and
            // sends nothing. An absent jsonParam is sent on as empty text.
            self.SendGameDataToSDK(infoType.value_or(""), jsonParam.value_or(""));
        })
        .Method("PostDatatToLogServer", [](Sdk& self, const std::optional<std::string>& infoType,
                                           const std::optional<std::string>& jsonParam) {
            // Goes to the log server alone: the plug-in is not called and the empty check of
            // SendGameDataToSDK is not passed.
            self.PostDatatToLogServer(infoType.value_or(""), jsonParam.value_or(""));
        });
}

}  // namespace citadel::diagnostics
