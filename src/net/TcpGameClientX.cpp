/*
 * Runs a game connection across three threads. Connect starts a detached connector thread that
 * leaves its result in a shared ConnectAttempt; the frame handler on the main thread adopts it,
 * starts the receive thread and delivers queued events to listeners and callbacks. The receive
 * thread alternates between decoding input and writing the packets that Send queued. A loss is
 * only flagged by Disconnect, and the next frame reports it and closes the socket. _connectStatus
 * is 0 when idle, 1 while connecting and 2 once a result was adopted.
 */
#include "net/TcpGameClientX.h"

#include <cerrno>
#include <exception>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include "diagnostics/Logger.h"
#include "net/detail/FrameLink.h"
#include "net/IPv6SupportMidleware.h"
#include "net/detail/JsonText.h"

namespace GameFramework::Net {

using Common::Events::Event;
using Common::Events::NetDataEvent;
using Common::Events::NetStatusEvent;

namespace {

// Shared by all connections and atomic, because receive threads read it after each pass; a new
// value takes effect from the next sleep.
std::atomic<int> g_passMs{24};

// A connector gives up on its own after this long even when no frame ends
// the attempt (no frames are running).
constexpr auto kConnectorLimit = std::chrono::seconds(30);
// Waiting in short slices lets the connector notice within about 20 ms that its attempt was ended.
constexpr int kConnectorSliceMs = 20;

}  // namespace

// What a connector thread shares with its connection. The thread owns a
// reference, so it never touches the connection itself.
struct ConnectAttempt {
    std::mutex mutex;
    // Set under the mutex when the attempt is given up or its result adopted. A connector that
    // finds it set publishes nothing.
    bool ended = false;
    // True with `connected` false means the attempt finished and failed; both false means it is
    // still running.
    bool completed = false;
    bool connected = false;
    Socket socket;

    bool Ended() {
        std::lock_guard lock(mutex);
        return ended;
    }
};

namespace {

// Waits for a non-blocking connect to finish. True when it connected.
bool AwaitConnect(ConnectAttempt& attempt, const Socket& socket) {
    const auto deadline = std::chrono::steady_clock::now() + kConnectorLimit;
    while (!attempt.Ended() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{socket.fd(), POLLOUT, 0};
        const int rc = ::poll(&p, 1, kConnectorSliceMs);
        if (rc < 0 && errno != EINTR) return false;
        // A timeout or an interrupted poll goes round again, which rechecks the ended flag and the
        // deadline.
        if (rc <= 0) continue;
        // A socket also becomes ready when the connect failed, so SO_ERROR decides which of the
        // two happened.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
        return err == 0;
    }
    return false;
}

Socket ConnectTo(ConnectAttempt& attempt, const std::string& host, std::int32_t port, AddressFamily family) {
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return {};
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (const addrinfo* ai = list.get(); ai && !attempt.Ended(); ai = ai->ai_next) {
        Socket socket = Socket::OpenStream(family, TcpBuffer::MAX_RECEIVE);
        const int rc = ::connect(socket.fd(), ai->ai_addr, ai->ai_addrlen);
        if (rc == 0 || (errno == EINPROGRESS && AwaitConnect(attempt, socket))) return socket;
    }
    return {};
}

// The connector thread: the completion of the attempt ("ConnectedCallback").
void RunConnector(std::shared_ptr<ConnectAttempt> attempt, std::string host, std::int32_t port,
                  AddressFamily family) {
    Socket socket;
    // An exception leaving a thread function would terminate the process; here it becomes an
    // attempt that completed without a connection.
    try {
        socket = ConnectTo(*attempt, host, port, family);
    } catch (const std::exception& e) {
        Logger::LogWarning("TcpGameClientX: connect failed: {0}", e.what());
    }
    std::lock_guard lock(attempt->mutex);
    if (attempt->ended) return;
    attempt->completed = true;
    attempt->connected = socket.IsOpen();
    attempt->socket = std::move(socket);
}

}  // namespace

// ---- Stopwatch ----

void Stopwatch::Start() {
    std::lock_guard lock(_mutex);
    if (_running) return;
    _start = citadel::engine::Clock::Get().Now();
    _running = true;
}

void Stopwatch::Stop() {
    std::lock_guard lock(_mutex);
    if (!_running) return;
    // Must be read before _running is cleared, since ElapsedLocked counts the current run only
    // while the flag is set. With 300 ms banked and 200 ms running, 500 is banked.
    _banked = ElapsedLocked();
    _running = false;
}

void Stopwatch::Reset() {
    std::lock_guard lock(_mutex);
    _running = false;
    _banked = 0;
}

void Stopwatch::Restart() {
    std::lock_guard lock(_mutex);
    _banked = 0;
    _start = citadel::engine::Clock::Get().Now();
    _running = true;
}

bool Stopwatch::IsRunning() const {
    std::lock_guard lock(_mutex);
    return _running;
}

std::int64_t Stopwatch::ElapsedMilliseconds() const {
    std::lock_guard lock(_mutex);
    return ElapsedLocked();
}

// Takes no lock itself: the callers already hold _mutex.
std::int64_t Stopwatch::ElapsedLocked() const {
    if (!_running) return _banked;
    const auto now = citadel::engine::Clock::Get().Now();
    return _banked + std::chrono::duration_cast<std::chrono::milliseconds>(now - _start).count();
}

// ---- TcpGameClientX ----

TcpGameClientX::TcpGameClientX(std::int32_t id) : TcpClientBase(id) {
    _frameSlot = std::make_unique<detail::FrameSlot>([this](float delay) { OnTimerHandler(delay); });
}

TcpGameClientX::~TcpGameClientX() {
    // The frame callback captures `this`, so its slot goes before the state it works on is taken
    // down.
    _frameSlot.reset();
    Clear();
    EndAttempt();
    sw.Stop();
}

void TcpGameClientX::SetPassInterval(std::chrono::milliseconds interval) {
    g_passMs.store(static_cast<int>(interval.count()));
}

void TcpGameClientX::EndAttempt() {
    if (!_attempt) return;
    std::lock_guard lock(_attempt->mutex);
    _attempt->ended = true;
    // A finished connector may have left an open socket here that no frame adopted; it is closed
    // with the attempt.
    _attempt->socket.Close();
}

void TcpGameClientX::Close() {
    Logger::LogWarning("TcpGameClientX:Close() socket={0},connect={1}",
                       _socket.IsOpen() ? "fd " + std::to_string(_socket.fd()) : std::string(), isConnected());
    // The order matters: clearing the flag ends the receive loop, the join waits for it, and only
    // then is the socket closed, so the thread never works on a closed descriptor. Not to be
    // called on the receive thread, which cannot join itself.
    _isConnectSuccess.store(false, std::memory_order_release);
    EndAttempt();
    if (_receiveThread.joinable()) _receiveThread.join();
    _socket.Close();
}

// Data events go back to the pool; status events are simply dropped.
void TcpGameClientX::Recycle(std::unique_ptr<Event> evt) {
    if (auto* data = dynamic_cast<NetDataEvent*>(evt.get())) {
        // Ownership is released before the same object is wrapped again as its derived type;
        // otherwise two pointers would delete it.
        evt.release();
        detail::GiveBack(std::unique_ptr<NetDataEvent>(data));
    }
}

void TcpGameClientX::ClearEvents() {
    for (auto& evt : _eventQueues.TakeAll()) Recycle(std::move(evt));
}

void TcpGameClientX::Clear() {
    _isNetBreaking = false;
    // Comes first because it joins the receive thread; after that the unlocked decoder can be
    // reset from here.
    Close();
    ClearEvents();
    _dataInBuffer.Clear();
    sendPacketList.Clear();
    // Send increments before use, so the first packet of a session carries stamp 2.
    _stamp = 1;
    // A fresh session measures silence from its own start, not from a send
    // of the session before.
    sw.Reset();
    // The heartbeat period counts from the start of each session.
    _count = 0;
    // Tells a HandleEvent or OnTimerHandler further up the stack that a callback has ended the
    // session it was working for.
    ++_generation;
}

void TcpGameClientX::Connect(const std::string& ip, std::int32_t port) {
    Init();
    _ip = ip;
    _port = port;
    Connecting();
}

void TcpGameClientX::Connecting() {
    if (_connectStatus == 1) return;
    _connectStatus = 1;
    _connectTime = 0;
    _StartContent();
}

void TcpGameClientX::_StartContent() {
    Clear();
    _newIp.clear();
    AddressFamily family = AddressFamily::IPv4;
    IPv6SupportMidleware::GetIPType(_ip, std::to_string(_port), _newIp, family);
    Logger::LogWarning("TcpGameClientX:_StartContent() 1 _ip:{0} _port:{1}, _newIp:{2}", _ip, _port, _newIp);
    if (_newIp.empty()) _newIp = _ip;
    Logger::LogWarning("TcpGameClientX:_StartContent() 2 _newIp:{0} _port:{1}, useTcpClinet:{2}", _newIp, _port,
                       useTcpClinet);
    try {
        // Thrown into the handler below so that a bad port ends like any other start that fails:
        // 65535 passes, 65536 does not.
        if (_port < 0 || _port > 65535) throw SocketError("port out of range");
        // Each connect gets its own object, so a late connector of an earlier attempt can only
        // touch its own, already ended one.
        _attempt = std::make_shared<ConnectAttempt>();
        std::thread(RunConnector, _attempt, _newIp, _port, family).detach();
    } catch (const std::exception& e) {
        Logger::LogWarning("TcpGameClientX: connect could not start: {0}", e.what());
        _isConnectSuccess = false;
        ConnectFail();
        return;
    }
    // Started before anything is sent, so a server that accepts but never answers also runs into
    // the heartbeat limit, counted from here.
    if (!sw.IsRunning()) sw.Restart();
}

// Takes over the connector's result on the main thread: "completed" is
// status 2, acted on by this frame.
void TcpGameClientX::AdoptCompletion() {
    if (_connectStatus != 1 || !_attempt) return;
    std::lock_guard lock(_attempt->mutex);
    if (_attempt->ended || !_attempt->completed) return;
    _attempt->ended = true;
    _socket = std::move(_attempt->socket);
    _isConnectSuccess = _attempt->connected && _socket.IsOpen();
    _connectStatus = 2;
}

void TcpGameClientX::ConnectSucceed() {
    _connectStatus = 0;
    _isNetBreaking = false;
    // The connected flag was set by AdoptCompletion, without which the loop would exit at once.
    // Assigning to a joinable std::thread would terminate the process, hence the check.
    if (!_receiveThread.joinable()) _receiveThread = std::thread(&TcpGameClientX::AsynReceive, this);
    QueueStatus(NetStatusEvent::EVENT_CONNECTION_SUCCEED);
}

void TcpGameClientX::ConnectFail() {
    _connectStatus = 0;
    SetDisConnectMsg({});
    _isConnectSuccess = false;
    Close();
    QueueStatus(NetStatusEvent::EVENT_CONNECTION_FAIL);
}

// Called from the receive thread on a socket error and from the main thread on a timeout. The
// mutex and the check let the first reason win. It only sets flags, because closing has to join
// the receive thread.
void TcpGameClientX::Disconnect(const std::string& errMsg) {
    std::lock_guard lock(_disconnectMutex);
    if (!isConnected()) return;
    SetDisConnectMsg(errMsg);
    _isNetBreaking = true;
    _connectStatus = 0;
    _isConnectSuccess.store(false, std::memory_order_release);
}

void TcpGameClientX::QueueStatus(const char* status) {
    auto evt = std::make_unique<NetStatusEvent>();
    evt->Init(status);
    EnqueueEvent(std::move(evt));
}

void TcpGameClientX::OnTimerHandler(float delay) {
    // Held for the whole call: a script callback below may dispose this
    // connection; it is destroyed when the call returns.
    const std::shared_ptr<TcpGameClientX> keep = weak_from_this().lock();
    // Done before the timeout check, so a connect that finished since the last frame is not
    // counted as timed out.
    AdoptCompletion();
    if (_connectStatus == 1) {
        // The delay is in seconds and the sum in milliseconds. Frames of 0.25 s add 250 each:
        // twenty reach 5000, which is still allowed, and the twenty-first fails the attempt.
        _connectTime += delay * 1000.0f;
        if (_connectTime > static_cast<float>(CONNECT_TIMEOUT)) ConnectFail();
    } else if (_connectStatus == 2) {
        if (isConnected()) {
            ConnectSucceed();
        } else {
            ConnectFail();
        }
    }
    if (!isConnected() && _isNetBreaking) {
        _isNetBreaking = false;
        QueueStatus(NetStatusEvent::EVENT_DISCONNECT);
        // Close leaves the event queue alone, so the packets received before the loss and then
        // this status are still delivered in later frames; Clear would discard them.
        Close();
        return;
    }
    const std::uint64_t generation = _generation;
    HandleEvent();
    if (generation != _generation || dotCutNet) return;
    // The watch runs until a packet arrives, so this measures silence after the oldest unanswered
    // send, or after the start of connecting.
    if (sw.IsRunning() && sw.ElapsedMilliseconds() > HEARTBEAT_DELAY) {
        sw.Reset();
        Disconnect("timeOut");
    }
}

void TcpGameClientX::HandleEvent() {
    const std::uint64_t generation = _generation;
    for (int i = 0; i < MAX_EVENTS_PER_FRAME && generation == _generation; ++i) {
        // Events are taken singly, so when a callback clears the connection no stale ones are left
        // in hand. The current event is owned here and outlives the clearing of the queue.
        auto taken = _eventQueues.Take(1);
        if (taken.empty()) return;
        std::unique_ptr<Event> evt = std::move(taken.front());
        DispatchEvent(evt.get());
        Deliver(*evt);
        Recycle(std::move(evt));
    }
}

void TcpGameClientX::Deliver(Event& evt) {
    // A throwing callback is logged and its event counts as delivered, so the events behind it
    // still go out.
    try {
        if (auto* data = dynamic_cast<NetDataEvent*>(&evt)) {
            dataInCallBack(tcpId, data->cmd(), data->body_str);
        } else if (netStatuCallBack) {
            netStatuCallBack(tcpId, evt.type.value_or(std::string()), std::string());
        }
    } catch (const std::exception& e) {
        Logger::LogError("TcpGameClientX: a callback failed: {0}", e.what());
    }
}

void TcpGameClientX::EnqueueEvent(std::int32_t cmd, std::int32_t stamp, OptionalBytes body) {
    // Runs on the receive thread for decoded packets. With sends at 0 and 50 ms and a packet at 80
    // ms, the delay is 80, as the second send did not restart the watch.
    if (sw.IsRunning()) {
        sw.Stop();
        _netDelay = static_cast<std::int32_t>(sw.ElapsedMilliseconds());
    }
    std::unique_ptr<NetDataEvent> evt = detail::TakeDataEvent();
    evt->Init(cmd, stamp, std::move(body));
    _eventQueues.Push(std::move(evt));
}

void TcpGameClientX::EnqueueEvent(std::unique_ptr<Event> evt) {
    if (evt) _eventQueues.Push(std::move(evt));
}

std::int32_t TcpGameClientX::Send(std::int32_t cmd, OptionalBytes bytes) {
    // Nothing is queued while disconnected; the answer is the last stamp used, not a new one.
    if (!isConnected()) return _stamp;
    // Incremented as unsigned because signed overflow is undefined: 2147483647 is followed by
    // -2147483648.
    _stamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(_stamp) + 1u);
    sendPacketList.Push(std::make_shared<SendPackData>(cmd, _stamp, std::move(bytes)));
    return _stamp;
}

std::int32_t TcpGameClientX::SendBytes(std::int32_t cmd, OptionalBytes bytes) { return Send(cmd, std::move(bytes)); }

std::int32_t TcpGameClientX::SendString(std::int32_t cmd, std::string_view json) {
    return Send(cmd, Bytes(json.begin(), json.end()));
}

std::int32_t TcpGameClientX::SendJson(std::int32_t cmd, const nlohmann::json* data) {
    return SendString(cmd, data ? JsonText(*data) : std::string("{}"));
}

void TcpGameClientX::Sending(const Bytes& bytes) {
    if (!isConnected()) return;
    if (!sw.IsRunning()) sw.Restart();
    try {
        _socket.WriteAll(bytes.data(), bytes.size(), [this] { return isConnected(); });
    } catch (const SocketError& e) {
        Disconnect(e.what());
    }
}

void TcpGameClientX::AsynReceive() {
    while (isConnected()) {
        // fetch_add returns the old count, so the first pass after Clear is number 1.
        const std::int32_t pass = _count.fetch_add(1) + 1;
        try {
            _dataInBuffer.TryGetSocketData(_socket);
        } catch (const SocketError& e) {
            Disconnect(e.what());
        } catch (const std::exception& e) {
            Logger::LogError(e.what());
        }
        while (isConnected()) {
            auto next = sendPacketList.Take(1);
            if (next.empty()) break;
            Sending(next.front()->ToByte());
        }
        const std::int32_t period = tickNum.load();
        // A period of 0 or less turns the heartbeat off and avoids dividing by zero. With a period
        // of 100, passes 100 and 200 send one, at least 2.4 s apart at 24 ms a pass.
        if (period > 0 && pass % period == 0) Sending(SendPackData::headPackBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(g_passMs.load()));
    }
}

}  // namespace GameFramework::Net
