-- Analytics: one start-up funnel event through DataAnalysisToSDK. Every
-- event goes to the phone's analytics plug-in (there is none on a desktop,
-- which the client logs) and the funnel events also to the analytics log
-- server, whose address is the build setting "analytics_base_url" (set by
-- scripts/run-demo.sh to the demo's citadel-services, which lists what it
-- received with "citadel-services events"). The event type here carries
-- "&", "=" and letters outside ASCII, which reach the server intact.
local M = { name = "analytics", peer = true }

-- The upload is a per-frame task of the launch component, and scripts hear
-- nothing of its end: the module gives it this much wall-clock time before
-- it counts as done (so a quit does not cut it off).
local UPLOAD_SECONDS = 1.0

local sdk, originalType

function M.Available(demo)
  if not (DataAnalysisToSDK and DataAnalysisToSDK.Instantce) then return false, "DataAnalysisToSDK is missing" end
  if not demo.Services() then
    return false, "no analytics server is configured (" .. demo.SERVICES_FILE .. " in the data folder)"
  end
  return true
end

function M.Run(demo)
  sdk = DataAnalysisToSDK.Instantce
  -- The install event, under a type text of the demo's own: the forwarding
  -- compares with the field's current text.
  originalType = sdk.DataType_InstallApp
  local eventType = "InstallApp&source=citadel demo&pass=" .. demo.pass .. " — ¡sí, señor!"
  sdk.DataType_InstallApp = eventType
  sdk:SendGameDataToSDK(eventType, { build = "demo", pass = tostring(demo.pass) })
  demo.Log("analytics: sent the install event \"" .. eventType .. "\" to the log server")
  local doneAt = demo.RealSeconds() + UPLOAD_SECONDS
  demo.When(function() return demo.RealSeconds() >= doneAt end, function() demo.Done(M.name) end)
end

function M.Dispose()
  if sdk and originalType then sdk.DataType_InstallApp = originalType end
  sdk, originalType = nil, nil
end

return M
