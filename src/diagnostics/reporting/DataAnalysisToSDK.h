// Analytics events from scripts: every event goes to the maker's analytics
// plug-in; the start-up funnel's events also go, once per device until it
// reports entering the game world, to the analytics log server
// (DataAnalysisToLogServer). Main thread only.
#pragma once

#include <map>
#include <string>

class DataAnalysisToSDK {
public:
    // The one instance, made on first use.
    static DataAnalysisToSDK& Instantce();

    // The event types: each holds its own field name until scripts change it.
    std::string DataType_InstallApp = "DataType_InstallApp";
    std::string DataType_ExtractDataStart = "DataType_ExtractDataStart";
    std::string DataType_ExtractDataFinish = "DataType_ExtractDataFinish";
    std::string DataType_GetGameVersionData = "DataType_GetGameVersionData";
    std::string DataType_StartDownResource = "DataType_StartDownResource";
    std::string DataType_FirstByteDown = "DataType_FirstByteDown";
    std::string DataType_DownPercent = "DataType_DownPercent";
    std::string DataType_DownResourceHalf = "DataType_DownResourceHalf";
    std::string DataType_FinishDownResource = "DataType_FinishDownResource";
    std::string DataType_ExtractUPKStart = "DataType_ExtractUPKStart";
    std::string DataType_ExtractUPKHalf = "DataType_ExtractUPKHalf";
    std::string DataType_ExtractUPKFinish = "DataType_ExtractUPKFinish";
    std::string DataType_PreloadFinish = "DataType_PreloadFinish";
    std::string DataType_OpenStartGameScreen = "DataType_OpenStartGameScreen";
    std::string DataType_SDKLoginSuccess = "DataType_SDKLoginSuccess";
    std::string DataType_ClickGoToGameBtn = "DataType_ClickGoToGameBtn";
    std::string DataType_CreateCharacter = "DataType_CreateCharacter";
    std::string DataType_SuccessJoinGameWorld = "DataType_SuccessJoinGameWorld";
    std::string DataType_StartTutorial = "DataType_StartTutorial";
    std::string DataType_LevelAchieved = "DataType_LevelAchieved";
    std::string DataType_VIPAchieved = "DataType_VIPAchieved";
    std::string DataType_FinishTutorial = "DataType_FinishTutorial";
    std::string DataType_OpenPayment = "DataType_OpenPayment";
    std::string DataType_PaymentSuccess = "DataType_PaymentSuccess";
    std::string DataType_PaymentFail = "DataType_PaymentFail";
    std::string DataType_RoleInfoData = "DataType_RoleInfoData";

    // The map as a JSON object text ("{\"a\":\"1\",\"b\":\"2\"}"), keys and
    // values inserted as they are (no escaping), keys in sorted order.
    static std::string ToJsonText(const std::map<std::string, std::string>& sendDataDic);

    void SendGameDataToSDK(const std::string& infoType, const std::map<std::string, std::string>& sendDataDic);
    // An empty infoType is logged as an error and goes nowhere.
    void SendGameDataToSDK(const std::string& infoType, const std::string& jsonParam);
    // To the plug-in ("找不到 <class>" in the error log when it is missing).
    void AndroidSendGameDataToSDK(const std::string& infoType, const std::string& jsonParam);
    // To the log server; a failure to prepare the upload is logged, never thrown.
    void PostDatatToLogServer(const std::string& infoType, const std::string& jsonParam);

private:
    bool _javaObject = false;  // the plug-in's object was found
};
