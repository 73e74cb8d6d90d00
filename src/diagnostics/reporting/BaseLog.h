// The platform side of LogHelp. BaseLog serves the desktop (and, through
// IOSLog, the iPhone) with fixed answers; AndroidLog asks the activity.
#pragma once

#include <cstdint>
#include <string>


class BaseLog {
public:
    virtual ~BaseLog() = default;

    virtual std::string GetNetWorkState();         // "wifi"
    virtual std::string GetDeviceInfo();           // a fixed sample text
    virtual std::int32_t GetChannelId();           // LogHelp.instance.channel_id
    virtual void SetSceneBrightness(std::int32_t br);
    virtual void StartCopy(const std::string& oldPath, const std::string& newPath);
    virtual void StartUnzip(const std::string& oldPath, const std::string& newPath);
    virtual std::string GetCopyStatus();           // ""
    virtual std::int32_t GetCopyNum();             // 0

    // The sample device information: group 2, one value for each key.
    static const char* SampleDeviceInfo();
};

class IOSLog : public BaseLog {};

// Every operation but GetChannelId is a call on the activity. Without one
// the lookup is logged ("get static object fail ***") and each call throws
// ScriptError.
class AndroidLog : public BaseLog {
public:
    std::string GetNetWorkState() override;
    std::string GetDeviceInfo() override;
    void SetSceneBrightness(std::int32_t br) override;
    void StartCopy(const std::string& oldPath, const std::string& newPath) override;
    void StartUnzip(const std::string& oldPath, const std::string& newPath) override;
    std::string GetCopyStatus() override;
    std::int32_t GetCopyNum() override;

private:
    bool HasActivity();

    bool _looked = false;
    bool _javaObject = false;  // the activity was found
};

