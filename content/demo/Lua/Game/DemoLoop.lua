-- The update hub: per-frame work through GameLoop.AddUpdate and a delayed
-- call through DelayCall.
local M = { name = "update hub" }

local loop, onFrame

function M.Available()
  local hub = GameFramework and GameFramework.GameLoop
  if not (hub and hub.Instance) then return false, "GameFramework.GameLoop is missing" end
  return true
end

function M.Run(demo)
  loop = GameFramework.GameLoop.Instance
  local frames, seconds, delayed = 0, 0, false
  onFrame = function(dt)
    frames = frames + 1
    seconds = seconds + dt
    if frames == 30 then
      demo.Log(string.format("update hub: %d frames, %.2f seconds of frame time", frames, seconds))
      loop:RemoveUpdate(onFrame)
      onFrame = nil
      if delayed then demo.Done(M.name) end
    end
  end
  loop:AddUpdate(onFrame)
  loop:DelayCall(function()
    delayed = true
    demo.Log("update hub: the delayed call ran after 2 seconds of frame time")
    if onFrame == nil then demo.Done(M.name) end
  end, 2.0)
  demo.Log("update hub: per-frame function added, delayed call in 2 seconds")
end

function M.Dispose()
  if loop and onFrame then loop:RemoveUpdate(onFrame) end
end

return M
