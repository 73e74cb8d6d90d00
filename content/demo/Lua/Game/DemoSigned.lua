-- Content from the content server: downloads the remote version catalogue
-- with the manifest and signature beside it, reads it into the bundle
-- catalogue and loads one bundle from the server. When the build settings
-- name a content public key the client verifies the catalogue and the
-- bundle (and logs "content verified: ..."); without one it takes them as
-- they come, and its start-up line says content is unsigned.
local M = { name = "signed content" }

local CATALOGUE = "bundle_versions.txt"
local BESIDE = { "", ".sha256", ".sig" }
local PATH = "Config/DemoSigned"

function M.Available(demo)
  if not (GameFramework and GameFramework.MultiDownloader and GameFramework.BundleCfg) then
    return false, "the batch downloader or the bundle catalogue is not bound"
  end
  if not demo.ContentServer() then return false, "no content server is configured (remoteBundleUrl)" end
  return true
end

local function LoadBundle(demo)
  local manager = GameFramework.AssetManager.Instance
  GameFramework.BundleCfg.SetBundleLoadType(PATH, GameFramework.Bundle_Load_Type.Remote_Only)
  manager:GetAssetAsync(PATH, function(asset)
    if asset then
      demo.Log("signed content: " .. PATH .. " from the content server: \"" .. tostring(asset.text):gsub("%s+$", "") .. "\"")
    else
      demo.Log("signed content: " .. PATH .. " could not be loaded")
    end
    manager:ReleaseAsset(PATH)
    demo.Done(M.name)
  end)
end

local function ReadCatalogue(demo, path)
  -- The demo's content version is the package's (the third number of the
  -- configured version text).
  local version = GameFramework.BundleCfg.StreamingBunldeVersion
  local ok, applied = pcall(GameFramework.BundleCfg.InitRemoteBundleVersion, version, path)
  if not (ok and applied) then
    demo.Log("signed content: the catalogue of version " .. version .. " was refused")
    demo.Done(M.name)
    return
  end
  demo.Log("signed content: catalogue of version " .. version .. " read")
  LoadBundle(demo)
end

function M.Run(demo)
  local MultiDownloader = GameFramework.MultiDownloader
  local folder = GameFramework.DownLoadFile.GetLocalAssetPath() .. "/catalogue/"
  MultiDownloader.Init()
  local left, catalogueError = #BESIDE, nil
  for _, suffix in ipairs(BESIDE) do
    local url = demo.ContentServer() .. "/" .. CATALOGUE .. suffix
    MultiDownloader.Download(url, folder .. CATALOGUE .. suffix, function(_, err)
      if suffix == "" and err ~= "" then catalogueError = err end
      left = left - 1
      if left > 0 then return end
      if catalogueError then
        demo.Log("signed content: no catalogue: " .. catalogueError)
        demo.Done(M.name)
      else
        ReadCatalogue(demo, folder .. CATALOGUE)
      end
    end, nil)
  end
  demo.Log("signed content: fetching " .. CATALOGUE .. " with its manifest and signature")
end

return M
