-- Voice messages through VoiceInterface, against the voice service
-- (citadel-services): sign in, record a message, upload it, hear its words
-- (speech to text), translate them to Spanish, then play the message by its
-- file id, which downloads it from the service first. Headless, the
-- recording hears what the build setting "voice_input" names (by default a
-- phrase of the speech synthesiser), and with "citadel run --audio-out"
-- the message's playback lands in the mix.
local M = { name = "voice", peer = true }

M.USER = "demo-player"
M.lines = {}  -- what was shown, in order

local demo, vi, uploadTries
local MESSAGES = 1  -- the sign-in mode: voice messages
local MAX_UPLOAD_TRIES = 20

local function Show(text)
  M.lines[#M.lines + 1] = text
  if demo then demo.Log(M.name .. ": " .. text) end
end

local function Finish(why)
  if why then Show(why) end
  if demo then demo.Done(M.name) end
end

function M.Available(demoApi)
  if not (VoiceInterface and VoiceInterface.GetIns) then return false, "VoiceInterface is missing" end
  if not demoApi.Services() then
    return false, "no voice service is configured (" .. demoApi.SERVICES_FILE .. " in the data folder)"
  end
  return true
end

-- The sign-in's message key arrives in the background and scripts do not
-- hear of it: an upload sent before it is refused, and is sent again a
-- little later.
local function Upload(path)
  uploadTries = uploadTries + 1
  vi:UnloadVoice(path)
end

local function OnUploaded(path, fileID, code)
  if fileID then
    Show("uploaded as message " .. fileID)
    vi:SpeechToText(fileID)
    return
  end
  if uploadTries >= MAX_UPLOAD_TRIES then return Finish("the upload failed (code " .. tostring(code) .. ")") end
  Show("the upload was refused (code " .. tostring(code) .. "), sending it again in 0.1 s")
  local retryAt = demo.RealSeconds() + 0.1
  demo.When(function() return demo.RealSeconds() >= retryAt end, function() Upload(path) end)
end

local function OnHeard(ok, fileID, words)
  if not ok then return Finish("speech to text failed (code " .. tostring(words) .. ")") end
  Show("heard \"" .. words .. "\"")
  vi:TextTranslate(words, "en", "es")
end

local function OnTranslated(ok, srcLang, srcText, targetLang, targetText)
  if not ok then return Finish("the translation failed") end
  Show(string.format("in Spanish (%s to %s): \"%s\"", srcLang, targetLang, targetText))
  -- Not in the cache under its id yet: playing it downloads it first.
  Show("playing message " .. vi.m_fileid .. " by its id")
  vi:PlayVoice(vi.m_fileid)
end

local function OnDownloaded(ok, path, fileID)
  if not ok then return Finish("the download failed (code " .. tostring(path) .. ")") end
  Show(string.format("downloaded message %s into the cache, playing it from %.3f s of frame time", fileID, Time.unscaledTime))
end

local function OnPlayed(ok)
  if ok then return Finish(string.format("the message played to its end at %.3f s of frame time", Time.unscaledTime)) end
  Show("playback ended early")
end

function M.Run(demoApi)
  demo, M.lines, uploadTries = demoApi, {}, 0
  vi = VoiceInterface.GetIns()
  vi:SetLuaCallback(OnUploaded, OnHeard, OnPlayed, nil, OnTranslated, nil, OnDownloaded)
  vi:Init("citadel-demo", "demo-key", demo.Services())
  local code = vi:Login(M.USER, MESSAGES, 60)
  if code ~= 0 then return Finish("the sign-in was refused (code " .. code .. ")") end
  Show("signed in to " .. vi._serverURL .. " as " .. M.USER)
  local path = vi:RecordStart()
  local stopped = path and vi:RecordStop()
  if not (stopped and tonumber(stopped[2]) and tonumber(stopped[2]) > 0) then
    return Finish("nothing was recorded")
  end
  Show(string.format("recorded %s s into %s", stopped[2], string.match(stopped[1], "[^/]+$")))
  Upload(stopped[1])
end

-- The voice engine outlives the Lua state (a restart keeps it signed in);
-- the callbacks of this state go with it.
function M.Dispose()
  if vi then
    vi:StopPlayVoice()
    vi:SetLuaCallback(nil, nil, nil, nil, nil, nil, nil)
  end
  demo, vi = nil, nil
end

return M
