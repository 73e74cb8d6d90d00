/*
 * Supplies the defaults a connection kind may override: connecting and taking in events do
 * nothing, and a send queues nothing and answers stamp 1. Listener calls turn the numeric command
 * into the dispatcher's text key. The loss text is written and read under one mutex, as the two
 * can happen on different threads.
 */
#include "net/TcpClientBase.h"

namespace GameFramework::Net {

TcpClientBase::~TcpClientBase() = default;

void TcpClientBase::Connect(const std::string&, std::int32_t) {}
void TcpClientBase::EnqueueEvent(std::int32_t, std::int32_t, OptionalBytes) {}
void TcpClientBase::EnqueueEvent(std::unique_ptr<Common::Events::Event>) {}
std::int32_t TcpClientBase::SendString(std::int32_t, std::string_view) { return 1; }
std::int32_t TcpClientBase::SendJson(std::int32_t, const nlohmann::json*) { return 1; }
std::int32_t TcpClientBase::SendBytes(std::int32_t, OptionalBytes) { return 1; }
std::int32_t TcpClientBase::Send(std::int32_t, OptionalBytes) { return 1; }

// Adding and removing build the key the same way, so a handler is looked up under the key it was
// added with.
void TcpClientBase::AddDataPacketListener(std::int32_t cmd, const OnEventHandler& handler) {
    AddEventListener(Common::Events::CommandTypeText(cmd), handler);
}

void TcpClientBase::RemoveDataPacketListener(std::int32_t cmd, const OnEventHandler& handler) {
    RemoveEventListener(Common::Events::CommandTypeText(cmd), handler);
}

void TcpClientBase::SetMsgCallBack(DataCallback dataCallback, StatusCallback statusCallback) {
    dataInCallBack = std::move(dataCallback);
    netStatuCallBack = std::move(statusCallback);
}

std::string TcpClientBase::disConnectMsg() const {
    std::lock_guard lock(_msgMutex);
    return _disConnectMsg;
}

void TcpClientBase::SetDisConnectMsg(std::string text) {
    std::lock_guard lock(_msgMutex);
    _disConnectMsg = std::move(text);
}

}  // namespace GameFramework::Net
