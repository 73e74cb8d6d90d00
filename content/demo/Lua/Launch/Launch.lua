-- The demo's entry point: the framework runs this file from the launch
-- bundle "Lua/Launch" and then calls GameStart().
--
-- GameStart adds the game's own script folder "Lua/Game" and hands over to
-- its Main module, which runs one small demo per subsystem. After the first
-- pass of modules the demo restarts the client in place once
-- (GameLaunch.ReSart): the Lua client goes away, this file is read again
-- from its bundle and GameStart runs the modules a second time.

local function Log(text)
  print("[demo] " .. text)
end

-- The framework calls DisposeGame when the Lua client is disposed (restart
-- or quit), before the state goes away.
function DisposeGame()
  Log("DisposeGame: the Lua client is going away")
  if Main and Main.Dispose then Main.Dispose() end
end

function OnLuaDispose()
  Log("OnLuaDispose")
end

-- The client launches in its first frame; a launch in a later frame is the
-- launch sequence run again by a restart.
local function IsRestart()
  return Time and Time.frameCount > 1
end

function GameStart()
  local restarted = IsRestart()
  Log(restarted and ("GameStart again after the restart, at frame " .. Time.frameCount) or "GameStart")
  local config = GameConfig and GameConfig.instance
  if config then
    Log("client version " .. tostring(config.version) .. ", frame rate " .. tostring(config.frameRate))
  end

  local launch = GameLaunch and GameLaunch.Instance
  if not (launch and launch.AddLuaFolder) then
    Log("GameLaunch.AddLuaFolder is missing: the game folder cannot be added, the demo ends")
    if Application then Application.Quit() end
    return
  end
  launch:AddLuaFolder("Lua/Game", "")
  Log("added the script folder Lua/Game")

  Main = require("Main")
  Main.Start(restarted and 2 or 1)
end
