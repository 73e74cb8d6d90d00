-- The demo game: runs one module per subsystem, each in its own file. A
-- module whose service is missing from this build is logged and skipped, so
-- new subsystems join by adding a file and a line to the list below.
--
-- A module is a table { name = "...", Available = function(demo) return ok, why end,
-- Run = function(demo) ... end, Dispose = function() ... end (optional) }.
-- Run may call demo.Done(name) later (from a frame callback) to say it has
-- finished; the game ends once every started module is done.
--
-- Two limits stop a game whose modules hang. The client's own work (frames,
-- bundles, files) is bounded by demo.maxSeconds of frame time: with fixed
-- frame times it ends at the same frame on every machine. A module that
-- waits for a peer outside the client (a server) sets peer = true; peers
-- answer in real time, however fast frames run, so such a module is bounded
-- by demo.maxPeerSeconds of wall-clock time instead (demo.RealSeconds()).
--
-- The modules run twice: when the first pass is done the demo restarts the
-- client in place (GameLaunch.ReSart) and Launch.lua starts the second pass
-- in a new Lua state; the game ends after the second pass. demo.pass says
-- which pass runs.

local Main = {}

local MODULES = {
  "DemoJson",
  "DemoLoop",
  "DemoTicks",
  "DemoAssets",
  "DemoWords",
  "DemoUpdate",
  "DemoCatalogue",
  "DemoNet",
  "DemoBattleMap",
  "DemoSound",
  "DemoNative",
  "DemoScene",
  "DemoVoice",
  "DemoAnalytics",
  "DemoUI",
  "DemoLists",
  "DemoAvatar",
  "DemoEffects",
}

local PASSES = 2

local started, pending, disposed, starting = {}, {}, false, false
local maxSeconds, maxPeerSeconds, elapsed = 5, 30, 0
local startedAt, waitingShown = 0, false

local function Log(text)
  print("[demo] " .. text)
end
Main.Log = Log

local demo = { maxSeconds = maxSeconds, maxPeerSeconds = maxPeerSeconds, Log = Log, pass = 1 }

-- The begin stage of the restart runs in this state, just before it goes:
-- the modules let go of their frame callbacks and assets first.
local function Restart()
  local launch = GameLaunch and GameLaunch.Instance
  if not (launch and launch.ReSart) then return false end
  Log("pass " .. demo.pass .. " is over: restarting the client in place")
  launch:ReSart(function()
    Log("restart: the first pass lets go of its modules")
    Main.Dispose()
  end)
  return true
end

local function Finish(reason)
  if disposed then return end
  Log("finished: " .. reason)
  if demo.pass < PASSES and Restart() then return end
  if Application then Application.Quit() end
end

-- Wall-clock seconds since the client started.
function demo.RealSeconds()
  return Time.secondsSinceStart
end

-- The content server is the origin of the bundle address the configuration
-- names ("http://127.0.0.1:18080"); nil when the run names none.
function demo.ContentServer()
  local config = GameConfig and GameConfig.instance
  local url = config and config.remoteBundleUrl or ""
  return string.match(url, "^(https?://[^/]+)")
end

-- The voice and analytics services (citadel-services, started beside the
-- demo by scripts/run-demo.sh): the address in the data folder's file
-- "citadel-services.txt" ("http://127.0.0.1:18090"); nil when the run names
-- none (scripts read no environment variables).
demo.SERVICES_FILE = "citadel-services.txt"
function demo.Services()
  local OSUtil = Core and Core.Utilities and Core.Utilities.OSUtil
  local text = OSUtil and OSUtil.ReadDataFile(demo.SERVICES_FILE) or ""
  return string.match(text, "^(https?://[%w%.%-]+:%d+)%s*$")
end

-- Runs `action` once, in the first frame in which `ready()` holds; the
-- wait goes with the modules when they are disposed.
local waits = {}
function demo.When(ready, action)
  local wait
  wait = function()
    if not ready() then return end
    FrameEvent:Remove(wait)
    waits[wait] = nil
    action()
  end
  waits[wait] = true
  FrameEvent:Add(wait)
end

function demo.Done(name)
  if pending[name] then
    pending[name] = nil
    Log(name .. ": done at frame " .. Time.frameCount)
    if not starting and next(pending) == nil then Finish("every demo module is done") end
  end
end

local function RunModule(fileName)
  local loaded, module = pcall(require, fileName)
  if not loaded then
    Log(fileName .. ": skipped, it cannot be loaded: " .. tostring(module))
    return
  end
  local name = module.name or fileName
  local available, why = true, nil
  if module.Available then available, why = module.Available(demo) end
  if not available then
    Log(name .. ": skipped, " .. tostring(why))
    return
  end
  pending[name] = module.peer and "peer" or "own"
  local ok, err = pcall(module.Run, demo)
  if not ok then
    pending[name] = nil
    Log(name .. ": failed: " .. tostring(err))
    return
  end
  started[#started + 1] = module
end

-- The names of the pending modules (of one kind, or all), sorted.
local function Pending(kind)
  local left = {}
  for name, what in pairs(pending) do
    if kind == nil or what == kind then left[#left + 1] = name end
  end
  table.sort(left)
  return left
end

-- The safety net (see the top of this file).
local function Watchdog(dt)
  elapsed = elapsed + dt
  if elapsed < maxSeconds then return end
  local own = Pending("own")
  local peerTimeUp = demo.RealSeconds() - startedAt >= maxPeerSeconds
  if #own == 0 and not peerTimeUp then
    if not waitingShown then
      waitingShown = true
      Log(maxSeconds .. " s of frame time are up; waiting for the peers of: " .. table.concat(Pending("peer"), ", "))
    end
    return
  end
  FrameEvent:Remove(Watchdog)
  local left = Pending()
  Finish("time is up" .. (#left > 0 and (", still running: " .. table.concat(left, ", ")) or ""))
end

function Main.Start(pass)
  demo.pass = pass or 1
  Log("Main.Start: " .. #MODULES .. " demo modules, pass " .. demo.pass)
  startedAt = demo.RealSeconds()
  FrameEvent:Add(Watchdog)
  starting = true
  for _, fileName in ipairs(MODULES) do RunModule(fileName) end
  starting = false
  if next(pending) == nil then Finish("every demo module is done") end
end

function Main.Dispose()
  if disposed then return end
  disposed = true
  FrameEvent:Remove(Watchdog)
  for i = #started, 1, -1 do
    local module = started[i]
    if module.Dispose then pcall(module.Dispose) end
  end
  started = {}
  for wait in pairs(waits) do FrameEvent:Remove(wait) end
  waits = {}
end

return Main
