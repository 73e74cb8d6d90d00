-- NetDemo: one session with the reference game server (citadel-server).
-- It opens its own connection, sends a few commands once connected, shows
-- every reply and every status change, and ends by asking the server to
-- close, so the disconnect is shown too.
--
--   local NetDemo = require("NetDemo")
--   NetDemo.Start(server.ip, server.port) -- an entry of the demo's servers.json
--   NetDemo.Start()                       -- CITADEL_GAME_SERVER, set by scripts/run-demo.sh
--
-- Start installs NetDemo.OnMessage as the network listener. A game that has
-- a listener of its own passes false as the third argument and forwards the
-- messages of NetDemo.TCP_ID to NetDemo.OnMessage itself.

local NetDemo = {}

local F = GameFramework.Net.TcpGameClientForLua

NetDemo.TCP_ID = 7          -- beside the game's main connection
NetDemo.lines = {}          -- what was shown, in order
NetDemo.finished = false

-- Commands of the reference server (see its --help).
local ECHO_COMPRESSED = 0x7F01
local ECHO_UNSEQUENCED = 0x7F02
local STALE_STAMPS = 0x7F04
local BODILESS = 0x7F0D
local CLOSE_NOW = 0x7F0E

local REQUESTS = {
    {cmd = 0x1001, body = '{"hello":"citadel"}', what = "echo"},
    {cmd = ECHO_COMPRESSED, body = string.rep("compress me ", 40), what = "compressed echo"},
    {cmd = ECHO_UNSEQUENCED, body = '{"stamp":0}', what = "unsequenced echo"},
    {cmd = STALE_STAMPS, body = nil, what = "stamps 5, 5, 4, 6 (4 is dropped)"},
    {cmd = BODILESS, body = nil, what = "a reply without body"},
}
local EXPECTED_REPLIES = 7

local replies = 0

local function show(text)
    NetDemo.lines[#NetDemo.lines + 1] = text
    print("[NetDemo] " .. text)
end

local function bodyText(body)
    if body == nil then return "(no body)" end
    if #body > 40 then return string.format("%s... (%d bytes)", string.sub(body, 1, 40), #body) end
    return body
end

local function sendAll()
    for _, request in ipairs(REQUESTS) do
        show(string.format("send %04X: %s", request.cmd, request.what))
        F.SendMessage(NetDemo.TCP_ID, request.cmd, request.body)
    end
end

-- The network listener: (id, 0, cmd, body) for a packet, (id, status, 0, "")
-- for a status change.
function NetDemo.OnMessage(id, second, cmd, body)
    if id ~= NetDemo.TCP_ID then return end
    if second ~= 0 then
        show("status " .. second)
        if second == "event_connection_succeed" then
            sendAll()
        elseif second == "event_disconnect" then
            show("reason: " .. F.GetDisConnectMsg(id))
            NetDemo.finished = true
        elseif second == "event_connection_fail" then
            show("no server answered; start citadel-server and run the demo again")
            NetDemo.finished = true
        end
        return
    end
    replies = replies + 1
    show(string.format("reply %04X: %s", cmd, bodyText(body)))
    if replies == EXPECTED_REPLIES then
        show(string.format("all replies in, delay %d ms; asking the server to close", F.GetNetDelay(id)))
        F.SendMessage(id, CLOSE_NOW, nil)
    end
end

-- "host:port" of CITADEL_GAME_SERVER, else 127.0.0.1:7777.
local function configuredServer()
    local text = os and os.getenv and os.getenv("CITADEL_GAME_SERVER") or nil
    local host, port = string.match(text or "", "^(.+):(%d+)$")
    return host or "127.0.0.1", tonumber(port) or 7777
end

function NetDemo.Start(host, port, listen)
    if host == nil then host, port = configuredServer() end
    NetDemo.lines, NetDemo.finished, replies = {}, false, 0
    if listen ~= false then F.AddListener(NetDemo.OnMessage) end
    F.CreateTcp(NetDemo.TCP_ID)
    show(string.format("connecting to %s port %d", host, port))
    F.Connect(NetDemo.TCP_ID, host, port)
end

function NetDemo.Stop()
    F.DisposeTcp(NetDemo.TCP_ID)
end

return NetDemo
