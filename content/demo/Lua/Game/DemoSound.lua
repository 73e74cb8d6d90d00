-- Sound: the sound service's three sources on the main camera, a short
-- music clip on the music source and an interface sound asked for through
-- SoundManager.PlayAudio, which calls back into GameSoundMgr.PlayUISound.
-- Run headless with "citadel run --audio-out FILE.wav" the mix lands in
-- the file.
--
-- The clips are content assets: Sound/UIClick/UIClick.wav (sox: a 0.12 s
-- sine of 1320 Hz with a quarter-sine fade) and Sound/DemoMusic/DemoMusic.ogg
-- (sox: four plucked notes, C4 E4 G4 C5, through oggenc -q 0).
local M = { name = "sound" }

local MUSIC = "Sound/DemoMusic"
local CLICK = "UIClick"
local SOURCES = 3  -- the sources SoundManager.Init makes

local manager, sound, demoRef
local loaded, frames = {}, 0
local musicStarted, clickStarted = false, false

function M.Available()
  if not (Common and Common.Asset and Common.Asset.SoundManager) then
    return false, "Common.Asset.SoundManager is missing"
  end
  if not (SoundClip and SoundClip.FromAsset) then return false, "SoundClip.FromAsset is missing" end
  if not (GameFramework.AssetManager and GameFramework.AssetManager.Instance) then
    return false, "GameFramework.AssetManager is missing"
  end
  return true
end

-- The sources hang under the main camera; the demo scene may have none yet.
local function MainCamera()
  local camera = GameObject.FindByTag("MainCamera")
  if camera then return camera end
  camera = GameObject.New("Main Camera")
  camera.tag = "MainCamera"
  camera:AddComponent("Camera")
  demoRef.Log("sound: made a main camera for the sources")
  return camera
end

local function Source(index)
  return GameObject.Find("Audio_" .. index):GetComponent("AudioSource")
end

-- Loads the sound asset at `path` once and hands its clip to `use`.
local function WithClip(path, use)
  manager:GetAssetAsync(path, function(asset)
    local clip = asset and SoundClip.FromAsset(asset)
    if clip then
      loaded[#loaded + 1] = path
      use(clip)
    else
      demoRef.Log("sound: " .. path .. " could not be loaded")
    end
  end)
end

-- The scripts' own sound module, as the framework calls it by name.
GameSoundMgr = GameSoundMgr or {}
function GameSoundMgr.PlayUISound(name)
  WithClip("Sound/" .. name, function(clip)
    local ui = Source(2)
    ui:PlayOnce(clip)
    clickStarted = true
    demoRef.Log(string.format("sound: UI sound %s playing on Audio_2 (%.2f s, volume %.2f)", name, clip.length,
      ui.volume))
  end)
end

local function Watch()
  frames = frames + 1
  if frames == 10 then sound:PlayAudio(CLICK) end
  local music = Source(0)
  if musicStarted and clickStarted and not music.isPlaying and not Source(2).isPlaying then
    FrameEvent:Remove(Watch)
    demoRef.Log(string.format("sound: music and UI sound finished at %.3f s of frame time", Time.unscaledTime))
    demoRef.Done(M.name)
  end
end

function M.Run(demo)
  demoRef = demo
  manager = GameFramework.AssetManager.Instance
  MainCamera()
  sound = Common.Asset.SoundManager.instance
  sound.musicVolume, sound.soundVolume = 0.6, 0.9
  sound.isMusicOpen, sound.isAudioOpen = true, true
  sound:Init()
  demo.Log(string.format("sound: three sources under the main camera, music at %.2f, sounds at %.2f",
    sound.musicVolume, sound.soundVolume))
  WithClip(MUSIC, function(clip)
    local music = Source(0)
    music.clip = clip
    music:Play()
    musicStarted = true
    demo.Log(string.format("sound: music %s playing on Audio_0 (%.2f s, %d Hz, %d channel)", MUSIC, clip.length,
      clip.frequency, clip.channels))
  end)
  FrameEvent:Add(Watch)
end

-- The sources go with the module: the main camera outlives a restart, and
-- the next pass's Init makes three new ones.
local function RemoveSources()
  if not sound then return end
  for i = 0, SOURCES - 1 do
    local source = GameObject.Find("Audio_" .. i)
    if source then Object.DestroyNow(source) end
  end
end

function M.Dispose()
  if FrameEvent then FrameEvent:Remove(Watch) end
  for _, path in ipairs(loaded) do manager:ReleaseAsset(path) end
  loaded = {}
  RemoveSources()
end

return M
