/*
 * Keeps the connections in a map by id and funnels what they report into one callback. CreateTcp
 * hooks the two static handlers into each new connection; they wrap a packet or a status into a
 * NetMessage and pass it on. Operations that act on a connection hold a shared reference while
 * they run, so the map may change under them.
 */
#include "net/TcpGameClientForLua.h"

#include "net/TcpGameClientX.h"

namespace GameFramework::Net {

std::int32_t TcpGameClientForLua::MAIN_TCP_ID = 1;

namespace {
struct FacadeState {
    std::map<std::int32_t, std::shared_ptr<TcpClientBase>> tcpMap;
    TcpGameClientForLua::MsgCallback msgCallback;
};

// Never destroyed: connections still open at exit must not be torn down
// after the update hub and the log they unregister from are gone. The
// quit path closes them all through Close().
FacadeState& State() {
    static FacadeState* state = new FacadeState;
    return *state;
}
}  // namespace

std::map<std::int32_t, std::shared_ptr<TcpClientBase>>& TcpGameClientForLua::tcpMap() { return State().tcpMap; }
TcpGameClientForLua::MsgCallback& TcpGameClientForLua::_msgCallback() { return State().msgCallback; }

void TcpGameClientForLua::Init() { CreateTcp(MAIN_TCP_ID); }

void TcpGameClientForLua::CreateTcp(std::int32_t tcpId) {
    // An id already in use keeps its connection and state, so calling Init or CreateTcp again
    // changes nothing.
    if (tcpMap().count(tcpId) != 0) return;
    auto tcp = std::make_shared<TcpGameClientX>(tcpId);
    tcp->SetMsgCallBack(&TcpGameClientForLua::_DataIn, &TcpGameClientForLua::_NetStatuHandler);
    tcpMap().emplace(tcpId, std::move(tcp));
}

void TcpGameClientForLua::DisposeTcp(std::int32_t tcpId) {
    const auto found = tcpMap().find(tcpId);
    if (found == tcpMap().end()) return;
    // Held until the entry is gone, so the connection ends after it left the map.
    const std::shared_ptr<TcpClientBase> tcp = found->second;
    // Clear waits for the connection's network thread to end. The entry is then erased by key,
    // which does nothing if it has gone by then, whereas the iterator could be stale.
    tcp->Clear();
    tcpMap().erase(tcpId);
}

std::shared_ptr<TcpClientBase> TcpGameClientForLua::GetTcp(std::int32_t tcpId) {
    const auto found = tcpMap().find(tcpId);
    return found == tcpMap().end() ? nullptr : found->second;
}

bool TcpGameClientForLua::HasTcp(std::int32_t tcpId) { return tcpMap().count(tcpId) != 0; }

bool TcpGameClientForLua::IsConnected(std::int32_t tcpId) {
    const auto tcp = GetTcp(tcpId);
    return tcp && tcp->isConnected();
}

void TcpGameClientForLua::Connect(std::int32_t tcpId, const std::string& ip, std::int32_t port) {
    if (const auto tcp = GetTcp(tcpId)) tcp->Connect(ip, port);
}

void TcpGameClientForLua::SendMessage(std::int32_t tcpId, std::int32_t cmd, OptionalBytes data) {
    if (const auto tcp = GetTcp(tcpId)) tcp->SendBytes(cmd, std::move(data));
}

void TcpGameClientForLua::Close(std::int32_t tcpId) {
    if (const auto tcp = GetTcp(tcpId)) tcp->Close();
}

void TcpGameClientForLua::Clear(std::int32_t tcpId) {
    if (const auto tcp = GetTcp(tcpId)) tcp->Clear();
}

void TcpGameClientForLua::EndAll(bool close) {
    // Taken out first: ending a connection must not find it still listed.
    auto ending = std::move(tcpMap());
    // A moved-from map is valid but its content is unspecified; clear() makes it empty for
    // certain.
    tcpMap().clear();
    for (auto& [id, tcp] : ending) {
        if (close) {
            tcp->Close();
        } else {
            tcp->Clear();
        }
    }
}

void TcpGameClientForLua::Close() { EndAll(true); }
void TcpGameClientForLua::Clear() { EndAll(false); }

void TcpGameClientForLua::AddListener(MsgCallback msgCallback) { _msgCallback() = std::move(msgCallback); }
void TcpGameClientForLua::RemoveListener() { _msgCallback() = nullptr; }

std::int32_t TcpGameClientForLua::GetNetDelay(std::int32_t tcpId) {
    const auto tcp = GetTcp(tcpId);
    // -1 means there is no such connection; an existing one that has measured nothing yet answers
    // 0.
    return tcp ? tcp->netDelay() : -1;
}

std::string TcpGameClientForLua::GetDisConnectMsg(std::int32_t tcpId) {
    const auto tcp = GetTcp(tcpId);
    return tcp ? tcp->disConnectMsg() : std::string();
}

void TcpGameClientForLua::_DataIn(std::int32_t tcpId, std::int32_t cmd, const OptionalBytes& body) {
    // Without a listener the message is dropped, not kept for a later one.
    if (!_msgCallback()) return;
    const MsgCallback call = _msgCallback();  // the function may replace itself
    call(NetMessage{tcpId, std::nullopt, cmd, &body});
}

void TcpGameClientForLua::_NetStatuHandler(std::int32_t tcpId, const std::string& statu, const std::string&) {
    if (!_msgCallback()) return;
    // Copied for the same reason as in _DataIn: the listener may be replaced or removed while it
    // runs.
    const MsgCallback call = _msgCallback();
    call(NetMessage{tcpId, statu, 0, nullptr});
}

}  // namespace GameFramework::Net
