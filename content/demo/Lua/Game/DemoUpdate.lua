-- Content update: downloads the update archive from the content server,
-- unpacks it into the update cache and reads a file out of it, showing the
-- progress of each stage (UpdateDemo does the work).
local M = { name = "content update", peer = true }

local step

function M.Available(demo)
  if not (GameFramework and GameFramework.DownLoadFile) then return false, "the downloader is not bound" end
  if not demo.ContentServer() then return false, "no content server is configured (remoteBundleUrl)" end
  return true
end

function M.Run(demo)
  local UpdateDemo = require("UpdateDemo")
  local url = demo.ContentServer() .. "/update.zip"
  demo.Log("content update: fetching " .. url)
  local started = UpdateDemo.Start(url, nil, function(ok, text)
    M.Dispose()
    if ok then
      demo.Log("content update: " .. UpdateDemo.FILE_TO_READ .. " says \"" .. text:gsub("%s+$", "") .. "\"")
    else
      demo.Log("content update: failed: " .. tostring(text))
    end
    demo.Done(M.name)
  end)
  if not started then error("a download is already running") end
  step = function() UpdateDemo.Step() end
  FrameEvent:Add(step)
end

function M.Dispose()
  if step then
    FrameEvent:Remove(step)
    step = nil
  end
end

return M
