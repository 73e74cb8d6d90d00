// The connection interface the script façade holds: callbacks for packets
// and status changes, and the operations every connection kind provides.
// It is an event dispatcher, so framework code can listen for single
// command ids ("010A") or status names.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "net/Bytes.h"
#include "net/Event.h"
#include "net/EventDispatcher.h"
#include "platform/engine/Callback.h"

namespace GameFramework::Net {

class TcpClientBase : public Common::Events::EventDispatcher {
public:
    static constexpr int CONNECT_TIMEOUT = 5000;
    static constexpr int HEARTBEAT_DELAY = 15000;
    static constexpr int HEAD_SIZE = 13;

    // luaDataInCallBack(tcpId, cmd, body or none)
    using DataCallback = citadel::Callback<std::int32_t, std::int32_t, const OptionalBytes&>;
    // luaNetStatusCallBack(tcpId, status, err)
    using StatusCallback = citadel::Callback<std::int32_t, const std::string&, const std::string&>;

    explicit TcpClientBase(std::int32_t id) : tcpId(id) {}
    ~TcpClientBase() override;

    virtual bool isConnected() const { return false; }
    virtual void Close() {}
    virtual void Init() { Clear(); }
    virtual void Clear() { Close(); }
    virtual void Connect(const std::string& ip, std::int32_t port);
    // Called by the decoder on the network thread for each accepted packet.
    virtual void EnqueueEvent(std::int32_t cmd, std::int32_t stamp, OptionalBytes body);
    virtual void EnqueueEvent(std::unique_ptr<Common::Events::Event> evt);
    // Each returns the stamp of the queued packet (1 for the base).
    virtual std::int32_t SendString(std::int32_t cmd, std::string_view json);
    // The JSON text of `data`, "{}" for none.
    virtual std::int32_t SendJson(std::int32_t cmd, const nlohmann::json* data);
    virtual std::int32_t SendBytes(std::int32_t cmd, OptionalBytes bytes);
    virtual std::int32_t Send(std::int32_t cmd, OptionalBytes bytes);
    virtual void AddDataPacketListener(std::int32_t cmd, const OnEventHandler& handler);
    virtual void RemoveDataPacketListener(std::int32_t cmd, const OnEventHandler& handler);

    std::int32_t netDelay() const { return _netDelay.load(std::memory_order_relaxed); }
    void SetMsgCallBack(DataCallback dataCallback, StatusCallback statusCallback);

    // Why the connection was lost ("" until it is). Written off the main
    // thread, hence read through a copy.
    std::string disConnectMsg() const;

    DataCallback dataInCallBack;
    StatusCallback netStatuCallBack;
    const std::int32_t tcpId;

protected:
    void SetDisConnectMsg(std::string text);

    std::atomic<std::int32_t> _netDelay{0};

private:
    mutable std::mutex _msgMutex;
    std::string _disConnectMsg;
};

}  // namespace GameFramework::Net
