// The events a connection queues for the main thread: one received packet
// (NetDataEvent, pooled) or one status change (NetStatusEvent).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/runtime/IClear.h"
#include "net/Bytes.h"

namespace Common::Events {

class Event {
public:
    virtual ~Event();
    // Sets `type` to none.
    virtual void Clear();

    std::optional<std::string> type;
};

// Pooled (Core::ObjectPool): the connection takes one per received packet
// and gives it back after delivery, which clears it.
class NetDataEvent : public Event, public IClear {
public:
    NetDataEvent();
    ~NetDataEvent() override;

    // Sets type (cmd in at least four upper-case hex digits), cmd, stamp and
    // body; with no body the parsed body is dropped too. Returns *this.
    NetDataEvent& Init(std::int32_t cmd, std::int32_t stamp, GameFramework::Net::OptionalBytes body);
    // Sets body_str, type and the parsed body to none.
    void Clear() override;

    std::int32_t cmd() const { return _cmd; }
    std::int32_t stamp() const { return _stamp; }

    // body_str parsed as JSON ("{}" when there are no bytes), made on first
    // use. nullptr (and an error logged) when the bytes are not JSON.
    const nlohmann::json* body();
    // Whether body() is an object with the key "errMsg".
    bool isError();
    // The "errMsg" entry as text when isError(), else none.
    std::optional<std::string> errMsg();

    GameFramework::Net::OptionalBytes body_str;

private:
    std::int32_t _cmd = 0;
    std::int32_t _stamp = 0;
    std::unique_ptr<nlohmann::json> _body;
};

class NetStatusEvent : public Event {
public:
    static constexpr const char* EVENT_CONNECTION_SUCCEED = "event_connection_succeed";
    static constexpr const char* EVENT_CONNECTION_FAIL = "event_connection_fail";
    static constexpr const char* EVENT_DISCONNECT = "event_disconnect";
    static constexpr const char* EVENT_RECONNECTION_SUCCEED = "event_reconnection_succeed";
    static constexpr const char* EVENT_CONNECTION_TIMEOUT = "event_connection_timeout";
    static constexpr const char* EVENT_MSG_DECOMPRESS_ERROR = "msg_DeCompress_error";

    NetStatusEvent& Init(const std::string& eventType);
    NetStatusEvent& Init(const std::string& eventType, const std::string& msg);

    std::optional<std::string> message;
};

// The event type text of a command id: at least four upper-case hex digits,
// eight for a negative id (its two's-complement form). 266 gives "010A".
std::string CommandTypeText(std::int32_t cmd);

}  // namespace Common::Events
