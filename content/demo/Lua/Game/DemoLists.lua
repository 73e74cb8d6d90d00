-- The demo's long list: 1 000 entries through UIScrollGrid on the right of
-- the screen, filled by this script as views come into sight. The bot of
-- scripts/demo-ui-bot.txt flings it, drags it back and clicks an entry;
-- without a bot (the second pass) the module does the same itself through
-- the input device, so the way from the pointer to the grid's delegates
-- and the entry's click handler runs either way.
local M = { name = "lists" }

local ENTRIES = 1000
-- The list's centre in UI units from the screen's centre (pixels of the
-- 1280 x 720 screen at its 720-unit root), and its window.
local LIST_X, LIST_Y, LIST_W, LIST_H = 470, 0, 300, 600
local ITEM_W, ITEM_H, GAP = 280, 50, 6
local WAIT_FOR_BOT = 30  -- frames without a touch on the list

local ITEM = [[{
  "prefab": 1,
  "root": {"name": "Entry", "layer": "UI", "components": [
      {"type": "UITexture", "fields": {"width": 280, "height": 50, "depth": 10, "color": [0.16, 0.3, 0.42, 1]}},
      {"type": "BoxCollider", "fields": {"size": [280, 50, 0]}},
      {"type": "UIDragScrollForwarder"}],
    "children": [
      {"name": "Label", "layer": "UI", "components": [
        {"type": "UILabel", "fields": {"text": "", "font": "DejaVuSans", "fontSize": 24,
                                       "width": 260, "height": 40, "depth": 11}}]}]}
}]]

local PLAIN, PICKED = Color(0.16, 0.3, 0.42, 1), Color(0.85, 0.6, 0.2, 1)

local list, template, grid, demoRef, picked
local entries, shows, listened = {}, {}, {}
local waited, done, selfDriven, touched = 0, false, false, false

local function Pixel(x, y)
  return 640 + LIST_X + x, 360 + LIST_Y + y
end

function M.Available()
  if not (UIScrollGrid and UIScrollPane and UIPanel and UILabel and Prefab and UIInputDevice) then
    return false, "the list components are missing"
  end
  local SceneCite = GameFramework and GameFramework.SceneCite
  if not (SceneCite and SceneCite.uiLayer2D) then return false, "the first scene has no UI root" end
  return true
end

local function OnEntryClicked(view)
  local index = shows[view]
  if index == nil then return end
  picked = index
  view:GetComponent("UITexture").color = PICKED
  demoRef.Log(string.format("lists: entry %d clicked (\"%s\", view %s, first shown %d)", index + 1,
    entries[index + 1], view.name, grid:GetCurrentIndex() + 1))
  if not done then
    done = true
    demoRef.Done(M.name)
  end
end

-- Views are made only while the grid sets up: each gets its click handler once.
local function OnViewsCreated(views)
  for _, t in ipairs(views) do
    local view = t.gameObject
    if not listened[view] then
      listened[view] = true
      local listener = Core.Utilities.UIUtil.AddComponent(view, "LuaUIEventListener")
      listener:RegisterDelegate("OnClick", OnEntryClicked)
    end
  end
end

local function OnViewShows(view, dataIndex)
  shows[view] = dataIndex
  view:GetComponent("UITexture").color = dataIndex == picked and PICKED or PLAIN
  local label = view.transform:Find("Label").gameObject:GetComponent("UILabel")
  label.text = entries[dataIndex + 1]
end

-- Without a bot the module plays the same gestures through the device.
local SELF_DRIVE = {
  { 0.0, "down", 0, -160 }, { 0.04, "move", 0, -30 }, { 0.08, "move", 0, 100 }, { 0.12, "move", 0, 230 },
  { 0.16, "up", 0, 230 }, { 1.2, "down", 0, 60 }, { 1.3, "move", 0, 20 }, { 1.4, "move", 0, -20 },
  { 1.5, "move", 0, -60 }, { 1.6, "up", 0, -60 }, { 2.0, "click", 0, 30 },
}
local driveAt, nextStep = 0, 1

local function Drive(dt)
  driveAt = driveAt + dt
  while nextStep <= #SELF_DRIVE and SELF_DRIVE[nextStep][1] <= driveAt do
    local s = SELF_DRIVE[nextStep]
    local x, y = Pixel(s[3], s[4])
    if s[2] == "down" then UIInputDevice.PointerDown(x, y)
    elseif s[2] == "move" then UIInputDevice.PointerMove(x, y)
    elseif s[2] == "up" then UIInputDevice.PointerUp(x, y)
    else UIInputDevice.Click(x, y) end
    nextStep = nextStep + 1
  end
end

local function WaitForTheBot(dt)
  if done then return FrameEvent:Remove(WaitForTheBot) end
  if selfDriven then return Drive(dt) end
  waited = waited + 1
  if touched or waited < WAIT_FOR_BOT then return end
  selfDriven = true
  demoRef.Log("lists: no bot touched the list; the module flings, drags and clicks it itself")
end

function M.Run(demo)
  demoRef = demo
  for i = 1, ENTRIES do entries[i] = string.format("Entry %d", i) end
  local white = PixelTexture.New(4, 4)
  white:Fill(Color(1, 1, 1, 1))
  white:Apply()

  list = GameObject.New("DemoList")
  list:SetActive(false)
  list.layer = GameFramework.SceneCite.uiLayer2D.gameObject.layer
  list.transform:SetParent(GameFramework.SceneCite.uiLayer2D, false)
  list.transform.localPosition = Vector3(LIST_X, LIST_Y, 0)
  local panel = list:AddComponent("UIPanel")
  panel.depth = 2
  panel.clipping = UIPanel.Clipping.SoftClip
  panel.baseClipRegion = Vector4(0, 0, LIST_W, LIST_H)
  panel.clipSoftness = Vector2(0, 0)
  local pane = list:AddComponent("UIScrollPane")
  pane.movement = UIScrollPane.Movement.Vertical
  pane.onDragStarted = function() touched = true end
  grid = list:AddComponent("UIScrollGrid")
  grid._gridSize = Vector2(1, 1)
  grid._itemSize = Vector2(ITEM_W, ITEM_H)
  grid._spaceSize = Vector2(GAP, GAP)
  list:SetActive(true)

  template = Prefab.Decode(ITEM):Instantiate(list.transform)
  template:GetComponent("UITexture").mainTexture = white
  template:GetComponent("UIDragScrollForwarder").scrollView = list
  template:SetActive(false)

  grid:SetData(template, ENTRIES, 0,
    UIScrollGrid.ScrollViewDataChangeUpdate(OnViewShows),
    UIScrollGrid.ScrollViewItemCreateDelForLua(OnViewsCreated))
  local x, y = Pixel(0, 0)
  demo.Log(string.format("lists: %d entries in %d views at frame %d, the list's centre at pixel (%.0f, %.0f)",
    ENTRIES, list.transform:Find("ROOT").childCount, Time.frameCount, x, y))
  FrameEvent:Add(WaitForTheBot)
end

function M.Dispose()
  FrameEvent:Remove(WaitForTheBot)
  if list then Object.Destroy(list) end
  list, template, grid, picked = nil, nil, nil, nil
  shows, listened = {}, {}
  waited, done, selfDriven, touched, driveAt, nextStep = 0, false, false, false, 0, 1
end

return M
