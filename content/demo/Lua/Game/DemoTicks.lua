-- The bridge's own per-frame events: FrameEvent and LateFrameEvent with an
-- owner table, and the frame clock.
local M = { name = "frame events" }

local owner

function M.Available()
  if not (FrameEvent and Time) then return false, "the per-frame events are missing" end
  return true
end

function M.Run(demo)
  owner = { updates = 0, lates = 0, first = Time.frameCount }
  function owner:OnUpdate()
    self.updates = self.updates + 1
  end
  function owner:OnLateUpdate()
    self.lates = self.lates + 1
    if self.lates == 10 then
      demo.Log(string.format("frame events: %d updates and %d late updates, frames %d to %d",
                             self.updates, self.lates, self.first, Time.frameCount))
      M.Dispose()
      demo.Done(M.name)
    end
  end
  FrameEvent:Add(owner.OnUpdate, owner)
  LateFrameEvent:Add(owner.OnLateUpdate, owner)
end

function M.Dispose()
  if owner then
    FrameEvent:Remove(owner.OnUpdate, owner)
    LateFrameEvent:Remove(owner.OnLateUpdate, owner)
  end
end

return M
