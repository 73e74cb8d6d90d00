-- Effects: a screen fade over the demo's UI and a weapon trajectory drawn as
-- a curved line between two points of the UI. The curve is up at once (a
-- template with its two ends and its curvature set on it); the fade starts
-- once the UI screen has shown its click (START_AFTER seconds of frame
-- time), darkens the screen, holds and clears again, and the module is done
-- when it has cleared. A picture of the held fade: scripts/run-demo.sh
-- takes one at frame 90 (3 s at the demo's 30 frames a second).
local M = { name = "effects" }

local START_AFTER, FADE_IN, HOLD, FADE_OUT = 2.0, 0.3, 1.5, 0.3  -- seconds

local TRAJECTORY = [[{
  "prefab": 1,
  "root": {"name": "DemoTrajectory", "layer": "UI",
    "components": [
      {"type": "LineRenderer", "fields": {"startWidth": 0.02, "endWidth": 0.02,
                                          "startColor": [1, 0.6, 0.1, 1], "endColor": [1, 0.2, 0.1, 1]}},
      {"type": "ui_wuqidandao_001", "fields": {"startPoint": {"ref": "From"}, "endPoint": {"ref": "To"},
                                              "curvature": 0.9, "resolution": 32}}],
    "children": [
      {"name": "From", "layer": "UI", "position": [-420, -250, 0]},
      {"name": "To", "layer": "UI", "position": [420, -250, 0]}
    ]}
}]]

local trajectory, demoRef, done, waited, reported, fading = nil, nil, false, 0, false, false

function M.Available()
  if not (Core and Core.ScreenEffect and Prefab and LineRenderer) then
    return false, "the effects are missing"
  end
  local SceneCite = GameFramework and GameFramework.SceneCite
  if not (SceneCite and SceneCite.uiLayer2D) then return false, "the first scene has no UI root" end
  return true
end

local function Middle(line)
  local p = line:GetPosition(math.floor(line.positionCount / 2))
  return string.format("(%.2f, %.2f)", p.x, p.y)
end

local function OnMiddled()
  demoRef.Log("effects: the screen is faded; holding " .. HOLD .. " s")
end

local function OnCompleted()
  demoRef.Log("effects: the fade has cleared at frame " .. Time.frameCount)
  if not done then
    done = true
    demoRef.Done(M.name)
  end
end

local function StartFade()
  fading = true
  local shade = demoRef.pass == 1 and Color(0.02, 0.02, 0.08, 0.45) or Color(0.08, 0.02, 0.02, 0.45)
  Core.ScreenEffect.instance:Fade(OnCompleted, OnMiddled, shade, FADE_IN, FADE_OUT, HOLD)
  demoRef.Log("effects: a screen fade started at frame " .. Time.frameCount)
end

-- The curve is drawn once the trajectory has started (the next frame); the
-- fade waits its turn.
function M.OnFrame(dt)
  local line = trajectory and trajectory:GetComponent("LineRenderer")
  if line and not reported then
    reported = true
    demoRef.Log("effects: the trajectory has " .. line.positionCount .. " points, its middle at " .. Middle(line))
  end
  waited = waited + dt
  if waited >= START_AFTER and not fading then StartFade() end
  if fading then FrameEvent:Remove(M.OnFrame) end
end

function M.Run(demo)
  demoRef = demo
  trajectory = Prefab.Decode(TRAJECTORY):Instantiate(GameFramework.SceneCite.uiLayer2D)
  demo.Log("effects: a trajectory is up at frame " .. Time.frameCount)
  FrameEvent:Add(M.OnFrame)
end

function M.Dispose()
  FrameEvent:Remove(M.OnFrame)
  if trajectory then Object.Destroy(trajectory) end
  trajectory = nil
end

return M
