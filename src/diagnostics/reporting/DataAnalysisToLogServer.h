// The analytics log server's side of the start-up funnel: a small form per
// forwarded event, posted as a per-frame task of the launch component, and a
// persistent gate (the settings integer under the device identifier) that
// stops every upload from a device once it reported entering the game world.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class DataAnalysisToLogServer {
public:
    static constexpr const char* formInfoContent =
        "\"time\":{0},\"deviceID\":\"{1}\",\"deviceName\":\"{2}\",\"versionID\":\"{3}\",\"appType\":\"{4}\"";

    static DataAnalysisToLogServer& Instance();

    // The build setting "analytics_base_url" + "/logUpload".
    std::string LogURL() const;

    // Whether `infoType` is one of the funnel events forwarded to the server
    // (compared with the scripts' current event type texts).
    static bool CheckCanSendDataType(const std::string& infoType);
    // The gate is closed for this device.
    static bool CheckIsSuccessfulUser();
    // "" without the native bridge or when its SDKs did not start; else the
    // engine's device identifier.
    static std::string GetDeviceId();
    // Whole seconds since 1970-01-01 UTC.
    static std::int32_t GetNowTimestamp();

    // Starts the upload of one event (see the class comment). Throws when
    // the upload cannot be prepared.
    void PostDatatToLogServer(const std::string& infoType, const std::string& jsonParam);
};
