/*
 * Publishes the connection façade to Lua as a set of functions without a constructor, so scripts
 * name a connection by its tcpId rather than hold an object. Calls go straight to the façade,
 * while incoming messages take the opposite way through ScriptListener, which flattens each
 * NetMessage into four plain arguments.
 */
#include <string>
#include <utility>

#include "net/TcpGameClientForLua.h"
#include "net/detail/Bindings.h"
#include "net/detail/ScriptFunction.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

namespace {

using citadel::lua::LuaRef;
using Facade = TcpGameClientForLua;

// The script function, called with four arguments: (tcpId, 0, cmd, body or
// nil) for a packet, (tcpId, status, 0, "") for a status change.
Facade::MsgCallback ScriptListener(LuaRef fn) {
    return detail::WrapScriptFunction<Facade::MsgCallback>(std::move(fn), [](const LuaRef& f, const NetMessage& m) {
        // Whether status is set, not its value, decides the form of the call. With tcpId 2 and
        // status 5 the script gets (2, 5, 0, "").
        if (m.status) {
            f.Call(m.tcpId, *m.status, 0, std::string());
        } else {
            // The 0 in second place marks a packet. A message without a status must have its body
            // set, because it is dereferenced here.
            f.Call(m.tcpId, 0, m.cmd, *m.body);
        }
    });
}

}  // namespace

void Bind_TcpGameClientForLua(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    // Close and Clear are each registered in two forms, with a tcpId and without arguments; the
    // lambdas pin down which call each form makes.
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
