#include <cstdint>
#include <string>
#include <utility>

#include "net/TcpGameClientForLua.h"
#include "net/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

namespace {

using citadel::lua::LuaRef;
using Facade = TcpGameClientForLua;

// The script function, called with four arguments: (tcpId, 0, cmd, body or
// nil) for a packet, (tcpId, status, 0, "") for a status change. Two
// wrappers of one function compare equal; once its state is disposed it does
// nothing.
Facade::MsgCallback ScriptListener(LuaRef fn) {
    if (!fn.IsFunction()) return {};
    const void* target = fn.StateIdentity();
    const auto key = reinterpret_cast<std::uintptr_t>(fn.Identity());
    return Facade::MsgCallback::FromIdentity(
        [fn = std::move(fn)](const NetMessage& m) {
            if (m.status) {
                fn.Call(m.tcpId, *m.status, 0, std::string());
            } else {
                fn.Call(m.tcpId, 0, m.cmd, *m.body);
            }
        },
        target, key);
}

}  // namespace

void Bind_TcpGameClientForLua(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "GameFramework.Net")
        .Class<Facade>("TcpGameClientForLua")
        .StaticField("MAIN_TCP_ID", &Facade::MAIN_TCP_ID)
        .Function("Init", &Facade::Init)
        .Function("CreateTcp", &Facade::CreateTcp)
        .Function("DisposeTcp", &Facade::DisposeTcp)
        .Function("HasTcp", &Facade::HasTcp)
        .Function("IsConnected", &Facade::IsConnected)
        .Function("Connect", &Facade::Connect)
        .Function("SendMessage", &Facade::SendMessage)
        .Function("Close", [](std::int32_t tcpId) { Facade::Close(tcpId); })
        .Function("Clear", [](std::int32_t tcpId) { Facade::Clear(tcpId); })
        .Function("Close", [] { Facade::Close(); })
        .Function("Clear", [] { Facade::Clear(); })
        .Function("AddListener", [](LuaRef msgCallback) { Facade::AddListener(ScriptListener(std::move(msgCallback))); })
        .Function("RemoveListener", &Facade::RemoveListener)
        .Function("GetNetDelay", &Facade::GetNetDelay)
        .Function("GetDisConnectMsg", &Facade::GetDisConnectMsg);
}

}  // namespace GameFramework::Net
