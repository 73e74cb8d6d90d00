// The scripts' way to the game servers: connections by integer id, and one
// script function that receives every packet and status change of every
// connection, always with four arguments:
//   a packet:  (tcpId, 0, cmd, body or nil)
//   a status:  (tcpId, status text, 0, "")
// Everything runs on the main thread. An id without a connection makes every
// per-id operation do nothing and answer its default (false, -1, "").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/Bytes.h"
#include "net/TcpClientBase.h"
#include "platform/engine/Callback.h"

namespace GameFramework::Net {

// One call of the script function: `status` is set for a status change,
// absent for a packet.
struct NetMessage {
    std::int32_t tcpId = 0;
    std::optional<std::string> status;
    std::int32_t cmd = 0;
    const OptionalBytes* body = nullptr;  // packets only; valid during the call
};

class TcpGameClientForLua {
public:
    using MsgCallback = citadel::Callback<const NetMessage&>;

    static std::int32_t MAIN_TCP_ID;

    static void Init();
    static void CreateTcp(std::int32_t tcpId);
    static void DisposeTcp(std::int32_t tcpId);
    // Not visible to scripts.
    static std::shared_ptr<TcpClientBase> GetTcp(std::int32_t tcpId);
    static bool HasTcp(std::int32_t tcpId);
    static bool IsConnected(std::int32_t tcpId);
    static void Connect(std::int32_t tcpId, const std::string& ip, std::int32_t port);
    static void SendMessage(std::int32_t tcpId, std::int32_t cmd, OptionalBytes data);
    static void Close(std::int32_t tcpId);
    static void Clear(std::int32_t tcpId);
    // Every connection, then the map is emptied, ending them all.
    static void Close();
    static void Clear();
    static void AddListener(MsgCallback msgCallback);
    static void RemoveListener();
    static std::int32_t GetNetDelay(std::int32_t tcpId);
    static std::string GetDisConnectMsg(std::int32_t tcpId);

private:
    static void _DataIn(std::int32_t tcpId, std::int32_t cmd, const OptionalBytes& body);
    static void _NetStatuHandler(std::int32_t tcpId, const std::string& statu, const std::string& err);
    static void EndAll(bool close);
    static std::map<std::int32_t, std::shared_ptr<TcpClientBase>>& tcpMap();
    static MsgCallback& _msgCallback();
};

}  // namespace GameFramework::Net
