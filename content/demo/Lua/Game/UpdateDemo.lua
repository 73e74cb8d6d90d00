-- The demo's content update: fetch an update archive from the content
-- server, unpack it into the update cache and read a file out of it,
-- showing the progress of each stage.
--
--   local UpdateDemo = require("UpdateDemo")
--   UpdateDemo.Start(archiveUrl, cacheFolder, function(ok, textOrError) ... end)
--   -- then, once per frame, until it returns false:
--   UpdateDemo.Step()
--
-- cacheFolder defaults to the update cache (DownLoadFile.GetLocalAssetPath());
-- it must lie inside the data folder, where scripts may read files.
-- The file read out of the archive is UpdateDemo.FILE_TO_READ.
local UpdateDemo = {}

UpdateDemo.FILE_TO_READ = "update/notes.txt"

local DownLoadFile = GameFramework.DownLoadFile

local stage = nil       -- "download", "unpack" or nil
local archivePath = nil
local unpackFolder = nil
local onDone = nil
local lastShown = nil

-- Every progress line shown, for whoever wants to look back.
UpdateDemo.progress = {}

local function Show(what, done, total)
    local percent = 0
    if total > 0 then percent = math.floor(done * 100 / total) end
    local line = string.format("[update] %s %d/%d bytes (%d%%)", what, done, total, percent)
    if line ~= lastShown then
        lastShown = line
        table.insert(UpdateDemo.progress, line)
        print(line)
    end
end

-- Scripts reach files only through the framework: a file inside the data
-- folder is read by its name relative to that folder.
local function ReadText(path)
    local data = Application.persistentFolder .. "/"
    if path:sub(1, #data) ~= data then return nil end
    return Core.Utilities.OSUtil.ReadDataFile(path:sub(#data + 1))
end

local function Finish(ok, text)
    stage = nil
    local done = onDone
    onDone = nil
    if done then done(ok, text) end
end

-- Starts the update; false when a download is already running.
function UpdateDemo.Start(url, cacheFolder, done)
    cacheFolder = cacheFolder or DownLoadFile.GetLocalAssetPath()
    archivePath = cacheFolder .. "/update.zip"
    unpackFolder = cacheFolder .. "/unpacked"
    onDone = done
    UpdateDemo.progress = {}
    lastShown = nil
    DownLoadFile.StartDownThreader()
    if not DownLoadFile.DownLoad(url, archivePath, 0) then return false end
    stage = "download"
    return true
end

local function StepDownload()
    Show("download", DownLoadFile.curDownSize, DownLoadFile.totalSize)
    local status = DownLoadFile.downStatus
    if status == 2 then
        DownLoadFile.Stop()
        local started = DownLoadFile.StartDecompress(archivePath, unpackFolder, 0, 0, true)
        if started ~= 0 then
            Finish(false, "the archive could not be unpacked (" .. started .. ")")
        else
            stage = "unpack"
        end
    elseif status >= 3 then
        local err = DownLoadFile.downError
        DownLoadFile.Stop()
        Finish(false, err)
    end
end

local function StepUnpack()
    -- The unpacker moves on while this runs: one reading serves both the
    -- progress line and the finish test, so the last line shown is the 100% one.
    local done, total = DownLoadFile.decompressSize, DownLoadFile.compressFileSize
    Show("unpack", done, total)
    local err = DownLoadFile.decompressError
    if err ~= "" then
        DownLoadFile.StopDecompress()
        Finish(false, err)
    elseif total > 0 and done == total then
        DownLoadFile.StopDecompress()
        local text = ReadText(unpackFolder .. "/" .. UpdateDemo.FILE_TO_READ)
        if text then
            print("[update] " .. UpdateDemo.FILE_TO_READ .. ": " .. text)
            Finish(true, text)
        else
            Finish(false, UpdateDemo.FILE_TO_READ .. " is not in the archive")
        end
    end
end

-- One frame of the update; true while it is still running.
function UpdateDemo.Step()
    if stage == "download" then
        StepDownload()
    elseif stage == "unpack" then
        StepUnpack()
    end
    return stage ~= nil
end

return UpdateDemo
