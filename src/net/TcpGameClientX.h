// One connection to a game server.
//
// Threads: the main thread calls every public operation and the per-frame
// handler OnTimerHandler; one network thread per connected connection reads
// and decodes, sends the queued packets and the heartbeat, every pass
// (24 ms); a short-lived connector thread per attempt resolves the address
// and completes the non-blocking connect. The connector shares only its
// ConnectAttempt with the connection, so a completion that arrives after the
// attempt ended (time-out, Close, a new Connect, destruction) finds the
// attempt marked ended and changes nothing. The network thread never calls
// scripts: it queues events, which the main thread drains, at most 100 a
// frame.
//
// Connections are meant to be owned by std::shared_ptr (the façade does):
// the per-frame handler then keeps its connection alive while it runs, so a
// script callback may dispose the very connection that is calling it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/Bytes.h"
#include "net/SendPackData.h"
#include "net/Socket.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"
#include "platform/engine/Clock.h"
#include "platform/engine/LockedQueue.h"

namespace GameFramework::Net {

// A stopwatch on the injectable clock, safe between threads.
class Stopwatch {
public:
    void Start();
    void Stop();
    void Reset();    // stops and zeroes
    void Restart();  // zeroes and starts
    bool IsRunning() const;
    std::int64_t ElapsedMilliseconds() const;

private:
    using TimePoint = citadel::engine::Clock::TimePoint;
    std::int64_t ElapsedLocked() const;

    mutable std::mutex _mutex;
    bool _running = false;
    TimePoint _start{};
    std::int64_t _banked = 0;
};

struct ConnectAttempt;
namespace detail {
class FrameSlot;
}

class TcpGameClientX : public TcpClientBase, public std::enable_shared_from_this<TcpGameClientX> {
public:
    explicit TcpGameClientX(std::int32_t id);
    ~TcpGameClientX() override;
    TcpGameClientX(const TcpGameClientX&) = delete;
    TcpGameClientX& operator=(const TcpGameClientX&) = delete;

    bool isConnected() const override { return _isConnectSuccess.load(std::memory_order_acquire); }
    // Not connected afterwards; waits for the network thread (at most one
    // pass: writes give up once the connection is down). No event.
    void Close() override;
    void Clear() override;
    void Connect(const std::string& ip, std::int32_t port) override;
    void EnqueueEvent(std::int32_t cmd, std::int32_t stamp, OptionalBytes body) override;
    void EnqueueEvent(std::unique_ptr<Common::Events::Event> evt) override;
    std::int32_t SendString(std::int32_t cmd, std::string_view json) override;
    std::int32_t SendJson(std::int32_t cmd, const nlohmann::json* data) override;
    std::int32_t SendBytes(std::int32_t cmd, OptionalBytes bytes) override;
    // The new stamp, or the unchanged one when not connected (nothing queued).
    std::int32_t Send(std::int32_t cmd, OptionalBytes bytes) override;

    // The per-frame handler; `delay` is the frame's duration in seconds.
    void OnTimerHandler(float delay);
    // Marks an established connection lost with `errMsg`; reported on the
    // next frame. Either thread; nothing when not connected.
    void Disconnect(const std::string& errMsg);

    static std::array<std::uint8_t, 4> intC2S(std::int32_t val) { return IntToBigEndian(val); }

    // The network loop's pass interval (24 ms); tests shorten it so that 625
    // passes take well under a second.
    static void SetPassInterval(std::chrono::milliseconds interval);

    int connectStatus() const { return _connectStatus.load(); }
    bool isNetBreaking() const { return _isNetBreaking.load(); }
    std::int32_t count() const { return _count.load(); }
    std::int32_t stampValue() const { return _stamp; }
    std::size_t waitingEvents() const { return _eventQueues.Size(); }
    // The decoder's buffer; read it only while the network thread is stopped.
    std::size_t receiveBufferCapacity() const { return _dataInBuffer.capacity(); }

    static constexpr int MAX_EVENTS_PER_FRAME = 100;

    bool useTcpClinet = false;
    std::atomic<bool> dotCutNet{false};
    std::atomic<std::int32_t> tickNum{625};

private:
    void Connecting();
    void _StartContent();
    void AdoptCompletion();
    void ConnectSucceed();
    void ConnectFail();
    void HandleEvent();
    void Deliver(Common::Events::Event& evt);
    void AsynReceive();
    void Sending(const Bytes& bytes);
    void EndAttempt();
    void ClearEvents();
    static void Recycle(std::unique_ptr<Common::Events::Event> evt);
    void QueueStatus(const char* status);

    std::unique_ptr<detail::FrameSlot> _frameSlot;
    Socket _socket;
    std::string _ip;
    std::int32_t _port = 0;
    std::string _newIp;
    std::thread _receiveThread;
    std::atomic<bool> _isConnectSuccess{false};
    std::int32_t _stamp = 1;
    citadel::engine::LockedQueue<std::unique_ptr<Common::Events::Event>> _eventQueues;
    citadel::engine::LockedQueue<std::shared_ptr<SendPackData>> sendPacketList;
    TcpBuffer _dataInBuffer{*this};
    Stopwatch sw;
    std::atomic<int> _connectStatus{0};
    float _connectTime = 0;
    std::atomic<bool> _isNetBreaking{false};
    std::atomic<std::int32_t> _count{0};
    std::mutex _disconnectMutex;
    std::shared_ptr<ConnectAttempt> _attempt;
    std::uint64_t _generation = 0;
};

}  // namespace GameFramework::Net
