-- Keeping content current from the content server's catalogue: shows the
-- news bundle as the package ships it, downloads the remote version
-- catalogue with the manifest and signature beside it from the bundle
-- tree's address (remoteBundleUrl, ending in "/"), applies it, and
-- loads the news bundle again through the asset manager: downloaded when
-- the catalogue names a newer version than any copy at hand, the stored
-- download when an earlier run fetched it already.
--
-- With a content public key in the build settings the client verifies the
-- catalogue and every downloaded bundle ("content verified: ..." lines);
-- without one it takes them as they come, and its start-up line says
-- content is unsigned.
local M = { name = "catalogue update", peer = true }

local CATALOGUE = "bundle_versions.txt"
local BESIDE = { "", ".sha256", ".sig" }
local PATH = "Config/DemoNews"
local BUNDLE = string.lower(PATH)

local demo
local manager
local progressListener
local pendingUnload

function M.Available(d)
  if not (GameFramework and GameFramework.MultiDownloader and GameFramework.BundleCfg) then
    return false, "the batch downloader or the bundle catalogue is not bound"
  end
  if not (Core and Core.FileTool) then return false, "the file tool is not bound" end
  if not d.ContentServer() then return false, "no content server is configured (remoteBundleUrl)" end
  return true
end

local function Log(text)
  demo.Log(M.name .. ": " .. text)
end

local function Finish()
  demo.Done(M.name)
end

local function TextOf(asset)
  return (tostring(asset.text):gsub("%s+$", ""))
end

-- Loads the news once through the asset manager and gives the bundle
-- back; in the next frame, once the manager has dropped its own reference
-- too, unloads it, so that the next load looks for its copy afresh, and
-- hands the text (or nil) to `done`.
local function LoadNews(done)
  manager:GetAssetAsync(PATH, function(asset)
    local text = asset and TextOf(asset)
    if asset then manager:ReleaseAsset(PATH) end
    local function Unload()
      FrameEvent:Remove(Unload)
      pendingUnload = nil
      local record = GameFramework.BundleManager.GetBundleInfo(PATH, false)
      if record then record:UnloadBundle() end
      done(text)
    end
    pendingUnload = Unload
    FrameEvent:Add(Unload)
  end)
end

-- Where the copy that will be loaded comes from, as the catalogue sees it.
local function CopyToUse(BundleCfg)
  local stored = BundleCfg.IsCacheBunldeValid(BUNDLE) and BundleCfg.GetBundleCachePath(BUNDLE)
  if stored and Core.FileTool.IsExistFile(stored) then return "stored" end
  if BundleCfg.IsStreamingBunldeValid(BUNDLE) then return "package" end
  return "download"
end

-- Shows every new whole percent of the download while it runs (a small
-- bundle may arrive within one frame).
local function WatchProgress()
  local shown = -1
  progressListener = function(progress)
    local percent = math.floor(progress * 100)
    if percent ~= shown then
      shown = percent
      Log(string.format("downloading %s: %d%%", BUNDLE, percent))
    end
  end
  manager:AddLoadProgressEvent(PATH, progressListener)
end

local function StopWatchingProgress()
  if progressListener then
    manager:RemoveLoadProgressEvent(PATH, progressListener)
    progressListener = nil
  end
end

local function LoadUpdated()
  local BundleCfg = GameFramework.BundleCfg
  local version = BundleCfg.GetBundleVersion(BUNDLE)
  local source = CopyToUse(BundleCfg)
  local size = BundleCfg.GetBundleSize(BUNDLE)
  if source == "stored" then
    Log("the stored copy of " .. BUNDLE .. " (version " .. version .. ") is current: nothing to download")
  elseif source == "package" then
    Log("the package's copy of " .. BUNDLE .. " (version " .. version .. ") is current: nothing to download")
  else
    Log(string.format("%s version %d is new: downloading %d bytes", BUNDLE, version, size))
  end
  LoadNews(function(text)
    StopWatchingProgress()
    if text then
      if source == "download" then Log(string.format("downloaded %s: %d bytes (100%%)", BUNDLE, size)) end
      local from = ({ stored = "the stored copy", package = "the package", download = "the download" })[source]
      Log("after the update, " .. PATH .. " (version " .. version .. ", from " .. from .. ") says \"" .. text .. "\"")
    else
      Log(PATH .. " version " .. version .. " could not be loaded; the loader's report is above")
    end
    Finish()
  end)
  if source == "download" then WatchProgress() end
end

-- The catalogue names its own version in its first line ("__Version:2");
-- a game learns the version to expect from its version check instead.
local function CatalogueVersion(path)
  local lines = Core.FileTool.ReadAllLines(path)
  local head = lines and lines[1]
  return head and tonumber(string.match(head, "^__Version:(%d+)"))
end

local function ApplyCatalogue(path)
  local version = CatalogueVersion(path)
  if not version then
    Log("the catalogue has no version line")
    return Finish()
  end
  local ok, applied = pcall(GameFramework.BundleCfg.InitRemoteBundleVersion, version, path)
  if not (ok and applied) then
    Log("the catalogue of version " .. version .. " was refused" .. (ok and "" or (": " .. tostring(applied))))
    return Finish()
  end
  Log("catalogue of version " .. version .. " applied")
  LoadUpdated()
end

local function FetchCatalogue()
  local MultiDownloader = GameFramework.MultiDownloader
  local folder = GameFramework.DownLoadFile.GetLocalAssetPath() .. "catalogue/"
  MultiDownloader.Init()
  local left, catalogueError = #BESIDE, nil
  for _, suffix in ipairs(BESIDE) do
    local url = GameConfig.instance.remoteBundleUrl .. CATALOGUE .. suffix
    MultiDownloader.Download(url, folder .. CATALOGUE .. suffix, function(_, err)
      if suffix == "" and err ~= "" then catalogueError = err end
      left = left - 1
      if left > 0 then return end
      if catalogueError then
        Log("no catalogue: " .. catalogueError)
        Finish()
      else
        ApplyCatalogue(folder .. CATALOGUE)
      end
    end, nil)
  end
  Log("fetching " .. CATALOGUE .. " with its manifest and signature")
end

function M.Run(d)
  demo = d
  manager = GameFramework.AssetManager.Instance
  LoadNews(function(text)
    if text then
      Log("before the update, " .. PATH .. " says \"" .. text .. "\"")
    else
      Log(PATH .. " could not be loaded before the update")
    end
    FetchCatalogue()
  end)
end

function M.Dispose()
  if pendingUnload then FrameEvent:Remove(pendingUnload) end
  pendingUnload = nil
  if manager then StopWatchingProgress() end
end

return M
