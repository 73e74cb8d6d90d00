-- Content from bundles: a text asset requested and released through the
-- asset manager.
local M = { name = "assets" }

local PATH = "Config/DemoText"

function M.Available()
  local manager = GameFramework and GameFramework.AssetManager
  if not (manager and manager.GetAssetAsync) then return false, "GameFramework.AssetManager is not bound" end
  return true
end

function M.Run(demo)
  local manager = GameFramework.AssetManager
  manager.GetAssetAsync(PATH, function(asset)
    if asset then
      demo.Log("assets: " .. PATH .. " loaded: " .. tostring(asset.text or asset))
    else
      demo.Log("assets: " .. PATH .. " could not be loaded")
    end
    manager.ReleaseAsset(PATH)
    demo.Log("assets: " .. PATH .. " released")
    demo.Done(M.name)
  end)
  demo.Log("assets: requested " .. PATH)
end

return M
