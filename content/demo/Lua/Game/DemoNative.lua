-- The native bridge: on a phone (or `citadel run --platform android-sim`)
-- the demo asks the activity whether its SDKs started and schedules a local
-- notification; on a desktop host there is no native side, which the
-- bridge reports as an error the demo catches.
local M = { name = "native bridge" }

function M.Available()
  local bridge = GameFramework and GameFramework.ReflechInvoke
  if not (bridge and bridge.Instance) then return false, "the native bridge is missing" end
  if not (Core and Core.Utilities and Core.Utilities.LocalNotification) then
    return false, "LocalNotification is missing"
  end
  return true
end

local function Talk(demo)
  local bridge = GameFramework.ReflechInvoke.Instance
  local ok, sdk = pcall(bridge.GetSdkInitSuccess, bridge)
  if not ok then
    demo.Log("native bridge: no native side here: " .. tostring(sdk))
    return
  end
  demo.Log("native bridge: SDKs started: " .. tostring(sdk) .. ", bundle version " .. bridge:GetBundleVersion())
  local N = Core.Utilities.LocalNotification
  N.SendNotification(1, 60, "Citadel", "Your troops are ready")
  demo.Log("native bridge: notification 1 scheduled in 60 s through " .. N.fullClassName)
end

function M.Run(demo)
  -- The bridge binds to the activity in its first frame: talk from the next.
  local first = Time.frameCount
  demo.When(function() return Time.frameCount > first end, function()
    Talk(demo)
    demo.Done(M.name)
  end)
end

return M
