-- The battle map: loads the demo field out of the "Terrains/Terrains"
-- bundle with its gates and safety zone, asks for a route across the river,
-- closes both bridges and asks again.
local M = { name = "battle map" }

local BUNDLE = "Terrains/Terrains"
local MAP = "demo_battle"

function M.Available()
  if not (GameFramework and GameFramework.MapTerrain) then return false, "GameFramework.MapTerrain is missing" end
  local manager = GameFramework.AssetManager
  if not (manager and manager.Instance) then return false, "GameFramework.AssetManager is missing" end
  return true
end

-- The map part on its own; `log` receives each line. Returns both routes.
function M.ShowRoutes(log)
  local terrain = GameFramework.MapTerrain.GetInstance()
  terrain:InitTerrain(MAP)
  terrain:InitObstacle(MAP)
  terrain:InitSafetyArea(MAP)

  local camp = Vector3.New(3, 0, 3)
  local ford = Vector3.New(15, 0, 40)
  local open = terrain:FindPath(camp, ford)
  log("battle map: route across the river: " .. open)
  log("battle map: camp is safe: " .. tostring(terrain:IsInSafetyArea(Vector3.New(5, 0, 3))))

  terrain:ChangeObstacleState(1, false)
  terrain:ChangeObstacleState(2, false)
  local closed = terrain:FindPath(camp, ford)
  log("battle map: with both bridges closed: '" .. closed .. "'")
  terrain:ChangeObstacleState(1, true)
  terrain:ChangeObstacleState(2, true)
  return open, closed
end

function M.Run(demo)
  local manager = GameFramework.AssetManager.Instance
  -- The bundle holds only named map assets (no main asset): ask whether it loaded.
  manager:GetAssetAsync(BUNDLE, function()
    if manager:IsAssetLoaded(BUNDLE) then
      local ok, err = pcall(M.ShowRoutes, demo.Log)
      if not ok then demo.Log("battle map: " .. tostring(err)) end
    else
      demo.Log("battle map: " .. BUNDLE .. " could not be loaded")
    end
    manager:ReleaseAsset(BUNDLE)
    demo.Done(M.name)
  end)
end

return M
