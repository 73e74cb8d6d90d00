-- Content from bundles: a text asset requested and released through the
-- asset manager.
local M = { name = "assets" }

local PATH = "Config/DemoText"

function M.Available()
  local manager = GameFramework and GameFramework.AssetManager
  if not (manager and manager.Instance) then return false, "GameFramework.AssetManager is missing" end
  return true
end

function M.Run(demo)
  local manager = GameFramework.AssetManager.Instance
  manager:GetAssetAsync(PATH, function(asset)
    if asset then
      local text = tostring(asset.text):gsub("%s+$", "")
      demo.Log("assets: " .. PATH .. " loaded: \"" .. text .. "\"")
    else
      demo.Log("assets: " .. PATH .. " could not be loaded")
    end
    manager:ReleaseAsset(PATH)
    demo.Log("assets: " .. PATH .. " released")
    demo.Done(M.name)
  end)
  demo.Log("assets: requested " .. PATH)
end

return M
