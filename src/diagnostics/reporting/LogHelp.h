// The scripts' window on the device for reports: device information and
// the network state from the platform (BaseLog and its kin), the log
// service's signature, the distribution channel, a few file and screen
// operations of the activity, and a history of recent errors (ErrorHistory)
// fed by the engine log.
//
// It lives on its own hidden, never-saved object "LogHelp" kept across
// scene loads. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "diagnostics/reporting/BaseLog.h"
#include "diagnostics/reporting/ErrorHistory.h"
#include "platform/engine/Component.h"
#include "platform/engine/EngineLog.h"

class LogHelp : public citadel::engine::Component {
public:
    static constexpr std::int32_t kDefaultChannelId = 99999;

    // The one instance, or nullptr before Init (or after its object went).
    static LogHelp* instance();
    // Creates the instance once; does nothing when it exists.
    static void Init();

    std::shared_ptr<BaseLog> logIns;
    std::string device_model;
    std::string os_ver;
    std::string mac_addr;
    std::string udid;
    std::string app_ver;
    std::string network;
    std::string os_name;
    std::int32_t group_id = 2;
    std::string app_channel;
    std::string platform_tag;
    std::optional<std::string> content;
    std::string logSign;
    std::string ip;
    std::int32_t channel_id = kDefaultChannelId;

    void SetChannelID(std::int32_t cid) { channel_id = cid; }
    // Reads the device information through logIns and takes its fields, the
    // signature and the IPv4 address. Throws ScriptError for a text that is
    // not JSON or lacks a key (content is kept; later fields are not set).
    void InitDeviceInfo();
    // 0: IPv4, 1: IPv6. The last address of that family over every
    // interface in the system's order, "" when none; nullopt for IPv6 on a
    // system without it.
    static std::optional<std::string> GetIP(std::int32_t Addfam);
    void SetPlatformTag(const std::string& platformTag) { platform_tag = platformTag; }
    static std::string GetCrtV();
    void SetAppVer(const std::string& ver) { app_ver = ver; }
    std::string GetNetworkState() { return logIns->GetNetWorkState(); }
    std::optional<std::string> GetDeviceInfo() const { return content; }
    void SetSceneBrightness(std::int32_t br) { logIns->SetSceneBrightness(br); }
    void StartCopy(const std::string& src, const std::string& to) { logIns->StartCopy(src, to); }
    void StartUnzip(const std::string& src, const std::string& to) { logIns->StartUnzip(src, to); }
    std::string GetCopyStatus() { return logIns->GetCopyStatus(); }
    std::int32_t GetCopyNum() { return logIns->GetCopyNum(); }
    // MD5 of the ASCII bytes of `input` (others as '?'), 32 lower-case hex digits.
    static std::string Md5Sum(const std::string& input);
    // Accepted and ignored: the platform's own reports.
    void UpdateVersionHttpRequest(std::int64_t, std::int32_t, std::int32_t) {}
    void LoadVersionHttpRequest() {}
    void ActiveGameHttpRequest() {}
    void SendMessageToPlatform(std::int32_t, const std::string&, const std::string&) {}

    std::string GetLogError() const { return _errors.text(); }
    void ClearLogError() { _errors.ClearText(); }
    // The engine log's line, recorded in the history (see ErrorHistory).
    void _OnLogError(const std::string& condition, const std::string& stackTrace, citadel::engine::LogKind type);

    std::string TypeName() const override { return "LogHelp"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    citadel::diagnostics::ErrorHistory _errors{citadel::diagnostics::ErrorHistory::TracebackRule::WhenEngineStackGiven};
    citadel::engine::EngineLog::ListenerId _listener = 0;
};
