-- The demo game: runs one module per subsystem, each in its own file. A
-- module whose service is missing from this build is logged and skipped, so
-- new subsystems join by adding a file and a line to the list below.
--
-- A module is a table { name = "...", Available = function(demo) return ok, why end,
-- Run = function(demo) ... end, Dispose = function() ... end (optional) }.
-- Run may call demo.Done(name) later (from a frame callback) to say it has
-- finished; the game ends once every started module is done, or after
-- demo.maxSeconds of frames at the latest.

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
  "DemoNative",
}

local started, pending, disposed, starting = {}, {}, false, false
local maxSeconds, elapsed = 5, 0

local function Log(text)
  print("[demo] " .. text)
end
Main.Log = Log

local function Finish(reason)
  if disposed then return end
  Log("finished: " .. reason)
  if Application then Application.Quit() end
end

local demo = { maxSeconds = maxSeconds, Log = Log }

-- The content server is the origin of the bundle address the configuration
-- names ("http://127.0.0.1:18080"); nil when the run names none.
function demo.ContentServer()
  local config = GameConfig and GameConfig.instance
  local url = config and config.remoteBundleUrl or ""
  return string.match(url, "^(https?://[^/]+)")
end

function demo.Done(name)
  if pending[name] then
    pending[name] = nil
    Log(name .. ": done")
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
  pending[name] = true
  local ok, err = pcall(module.Run, demo)
  if not ok then
    pending[name] = nil
    Log(name .. ": failed: " .. tostring(err))
    return
  end
  started[#started + 1] = module
end

-- The safety net: the game ends after maxSeconds of frame time however the
-- modules fare.
local function Watchdog(dt)
  elapsed = elapsed + dt
  if elapsed >= maxSeconds then
    FrameEvent:Remove(Watchdog)
    local left = {}
    for name in pairs(pending) do left[#left + 1] = name end
    table.sort(left)
    Finish("time is up" .. (#left > 0 and (", still running: " .. table.concat(left, ", ")) or ""))
  end
end

function Main.Start()
  Log("Main.Start: " .. #MODULES .. " demo modules")
  FrameEvent:Add(Watchdog)
  starting = true
  for _, fileName in ipairs(MODULES) do RunModule(fileName) end
  starting = false
  if next(pending) == nil then Finish("every demo module is done") end
end

function Main.Dispose()
  disposed = true
  FrameEvent:Remove(Watchdog)
  for i = #started, 1, -1 do
    local module = started[i]
    if module.Dispose then pcall(module.Dispose) end
  end
  started = {}
end

return Main
