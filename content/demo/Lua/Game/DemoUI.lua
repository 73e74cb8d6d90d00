-- The demo's UI screen under the first scene's UI root: a title, a button
-- and a localized label. A bot clicks the button ("citadel run --input
-- scripts/demo-ui-bot.txt", which scripts/run-demo.sh passes); without one,
-- the module clicks it itself through the input device after a while, so
-- the way from the input to the script's handler runs either way.
local M = { name = "ui" }

-- The button's centre: UI units from the screen's centre, which are pixels
-- of the demo's 1280 x 720 screen at its 720-unit root.
local BUTTON_X, BUTTON_Y = 0, -40
local WAIT_FOR_BOT = 3  -- seconds of frame time

local SCREEN = [[{
  "prefab": 1,
  "root": {"name": "DemoScreen", "layer": "UI", "components": [{"type": "UIPanel", "fields": {"depth": 1}}],
    "children": [
      {"name": "Backdrop", "layer": "UI", "components": [
        {"type": "UITexture", "fields": {"width": 640, "height": 520, "depth": 0, "color": [0.12, 0.14, 0.2, 1]}}]},
      {"name": "Title", "layer": "UI", "position": [0, 180, 0], "components": [
        {"type": "UILabel", "fields": {"text": "Citadel", "font": "DejaVuSans", "fontSize": 56,
                                       "width": 600, "height": 80, "depth": 2, "color": [1, 0.85, 0.4, 1]}}]},
      {"name": "Button", "layer": "UI", "position": [0, -40, 0], "components": [
        {"type": "UITexture", "fields": {"width": 260, "height": 80, "depth": 1, "color": [0.2, 0.45, 0.85, 1]}},
        {"type": "BoxCollider", "fields": {"size": [260, 80, 0]}},
        {"type": "UIButtonControl", "fields": {"defaultColor": [0.2, 0.45, 0.85, 1],
                                               "hoverColor": [0.3, 0.55, 0.95, 1],
                                               "pressedColor": [0.1, 0.3, 0.65, 1]}}],
        "children": [
          {"name": "Label", "layer": "UI", "components": [
            {"type": "UILabel", "fields": {"text": "Click me", "font": "DejaVuSans", "fontSize": 32,
                                           "width": 240, "height": 60, "depth": 3}}]}]},
      {"name": "Greeting", "layer": "UI", "position": [0, 70, 0], "components": [
        {"type": "UILabel", "fields": {"text": "demo_greeting", "font": "DejaVuSans", "fontSize": 30,
                                       "width": 600, "height": 50, "depth": 2}}]},
      {"name": "Status", "layer": "UI", "position": [0, -160, 0], "components": [
        {"type": "UILabel", "fields": {"text": "Waiting for a click", "font": "DejaVuSans", "fontSize": 26,
                                       "width": 600, "height": 50, "depth": 2, "color": [0.8, 0.8, 0.8, 1]}}]}
    ]}
}]]

local screen, waited, clicks, done = nil, 0, 0, false
local demoRef

-- An object of the screen by its path under the screen's root.
local function Part(path)
  local t = screen and screen.transform:Find(path)
  return t and t.gameObject
end

function M.Available()
  if not (UIInputDevice and UIButtonControl and UILabel and UITexture and Prefab) then
    return false, "the UI toolkit is missing"
  end
  local SceneCite = GameFramework and GameFramework.SceneCite
  if not (SceneCite and SceneCite.uiLayer2D) then return false, "the first scene has no UI root" end
  if not (Core and Core.Utilities and Core.Utilities.UIUtil and GameFramework.UILocalize and TextDictionary) then
    return false, "the UI utilities are missing"
  end
  return true
end

local function Pixel()
  return 640 + BUTTON_X, 360 + BUTTON_Y
end

local function OnClick(button)
  clicks = clicks + 1
  local touch = UIInputDevice.currentTouch
  local how = touch and string.format(" at pixel (%.0f, %.0f)", touch.position.x, touch.position.y) or ""
  demoRef.Log(string.format("ui: the script's handler heard \"%s\" clicked%s (%d)", button.name, how, clicks))
  local status = Part("Status")
  if status then
    status:GetComponent("UILabel").text = "Clicked " .. clicks .. (clicks == 1 and " time" or " times")
  end
  if not done then
    done = true
    demoRef.Done(M.name)
  end
end

local function WaitForTheBot(dt)
  if done then return FrameEvent:Remove(WaitForTheBot) end
  waited = waited + dt
  if waited < WAIT_FOR_BOT then return end
  FrameEvent:Remove(WaitForTheBot)
  local x, y = Pixel()
  demoRef.Log(string.format("ui: no bot clicked; the module clicks pixel (%.0f, %.0f) itself", x, y))
  UIInputDevice.Click(x, y)
end

function M.Run(demo)
  demoRef = demo
  local TextDictionary = TextDictionary
  TextDictionary.language = "EN"
  TextDictionary.Set("demo_greeting", "Welcome, commander")
  local SceneCite = GameFramework.SceneCite
  screen = Prefab.Decode(SCREEN):Instantiate(SceneCite.uiLayer2D)
  -- Plain panels: a white picture the widgets tint with their colour.
  local white = PixelTexture.New(4, 4)
  white:Fill(Color(1, 1, 1, 1))
  white:Apply()
  for _, path in ipairs({ "Backdrop", "Button" }) do
    Part(path):GetComponent("UITexture").mainTexture = white
  end
  local greeting = Part("Greeting")
  greeting:AddComponent("UILocalize").key = "demo_greeting"
  local button = Part("Button")
  local listener = Core.Utilities.UIUtil.AddComponent(button, "LuaUIEventListener")
  listener:RegisterDelegate("OnClick", OnClick)
  local x, y = Pixel()
  demo.Log(string.format("ui: screen up at frame %d, the button at pixel (%.0f, %.0f)", Time.frameCount, x, y))
  FrameEvent:Add(WaitForTheBot)
end

function M.Dispose()
  FrameEvent:Remove(WaitForTheBot)
  if screen then Object.Destroy(screen) end
  screen = nil
end

return M
