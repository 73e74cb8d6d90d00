-- The demo's entry point: the framework runs this file from the launch
-- bundle "Lua/Launch" and then calls GameStart().
--
-- GameStart adds the game's own script folder "Lua/Game" and hands over to
-- its Main module, which runs one small demo per subsystem.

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

function GameStart()
  Log("GameStart")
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
  Main.Start()
end
