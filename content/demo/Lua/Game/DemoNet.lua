-- Game server: opens a connection of its own to the reference game server
-- (citadel-server, started beside the demo by scripts/run-demo.sh), sends a
-- few commands once connected, shows every reply and every status change,
-- and ends by asking the server to close so the disconnect shows too.
--
-- The server is "host:port" in the data folder's file "game-server.txt"
-- (scripts read no environment variables). The module installs
-- the network listener; a game with a listener of its own would forward the
-- messages of M.TCP_ID to M.OnMessage instead.
local M = { name = "game server", peer = true }

local F = GameFramework and GameFramework.Net and GameFramework.Net.TcpGameClientForLua

M.TCP_ID = 7  -- beside the game's main connection
M.SERVER_FILE = "game-server.txt"
M.lines = {}  -- what was shown, in order

-- Commands of the reference server (see ReferenceServer.h).
local ECHO_COMPRESSED = 0x7F01
local ECHO_UNSEQUENCED = 0x7F02
local STALE_STAMPS = 0x7F04
local BODILESS = 0x7F0D
local CLOSE_NOW = 0x7F0E

local REQUESTS = {
  { cmd = 0x1001, body = '{"hello":"citadel"}', what = "echo" },
  { cmd = ECHO_COMPRESSED, body = string.rep("compress me ", 40), what = "compressed echo" },
  { cmd = ECHO_UNSEQUENCED, body = '{"stamp":0}', what = "unsequenced echo" },
  { cmd = STALE_STAMPS, body = nil, what = "stamps 5, 5, 4, 6 (4 is dropped)" },
  { cmd = BODILESS, body = nil, what = "a reply without body" },
}
local EXPECTED_REPLIES = 7

local demo, replies = nil, 0

local function Show(text)
  M.lines[#M.lines + 1] = text
  if demo then demo.Log(M.name .. ": " .. text) end
end

local function BodyText(body)
  if body == nil then return "(no body)" end
  if #body > 40 then return string.format("%s... (%d bytes)", string.sub(body, 1, 40), #body) end
  return body
end

local function Finish()
  if demo then demo.Done(M.name) end
end

local function SendAll()
  for _, request in ipairs(REQUESTS) do
    Show(string.format("send %04X: %s", request.cmd, request.what))
    F.SendMessage(M.TCP_ID, request.cmd, request.body)
  end
end

-- The network listener: (id, 0, cmd, body) for a packet, (id, status, 0, "")
-- for a status change.
function M.OnMessage(id, second, cmd, body)
  if id ~= M.TCP_ID then return end
  if second ~= 0 then
    Show("status " .. second)
    if second == "event_connection_succeed" then
      SendAll()
    elseif second == "event_disconnect" then
      Show("reason: " .. F.GetDisConnectMsg(id))
      Finish()
    elseif second == "event_connection_fail" then
      Show("no game server answered")
      Finish()
    end
    return
  end
  replies = replies + 1
  Show(string.format("reply %04X: %s", cmd, BodyText(body)))
  if replies == EXPECTED_REPLIES then
    Show(string.format("all replies in, delay %d ms; asking the server to close", F.GetNetDelay(id)))
    F.SendMessage(id, CLOSE_NOW, nil)
  end
end

-- host, port of the data folder's "game-server.txt", or nil.
local function ConfiguredServer()
  local OSUtil = Core and Core.Utilities and Core.Utilities.OSUtil
  local text = OSUtil and OSUtil.ReadDataFile(M.SERVER_FILE) or ""
  local host, port = string.match(text, "^(.+):(%d+)$")
  return host, tonumber(port)
end

function M.Available()
  if not F then return false, "the game server connection is not bound" end
  if not ConfiguredServer() then return false, "no game server is configured (" .. M.SERVER_FILE .. " in the data folder)" end
  return true
end

-- `host` and `port` default to the configured server.
function M.Run(demoApi, host, port)
  demo, replies, M.lines = demoApi, 0, {}
  if not host then host, port = ConfiguredServer() end
  F.AddListener(M.OnMessage)
  F.CreateTcp(M.TCP_ID)
  Show(string.format("connecting to %s port %d", host, port))
  F.Connect(M.TCP_ID, host, port)
end

function M.Dispose()
  F.DisposeTcp(M.TCP_ID)
  F.RemoveListener()
  demo = nil
end

return M
