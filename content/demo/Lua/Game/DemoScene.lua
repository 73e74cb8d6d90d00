-- The scene anchors: the first scene's main camera and UI camera, a world
-- point seen through the main camera, the UI's ambient-light loan and the
-- touch lock.
local M = { name = "scene" }

function M.Available()
  local SceneCite = GameFramework and GameFramework.SceneCite
  if not (SceneCite and Camera) then return false, "the scene anchors are missing" end
  if not SceneCite.mainCamera then return false, "the first scene has no main camera" end
  return true
end

function M.Run(demo)
  local SceneCite = GameFramework.SceneCite
  local main, ui = SceneCite.mainCamera, SceneCite.uiCamera2D
  demo.Log(string.format("scene: main camera \"%s\" tagged %s, UI camera \"%s/%s\"",
                         main.gameObject.name, main.gameObject.tag,
                         SceneCite.uiLayer2D.gameObject.name, ui and ui.gameObject.name or "none"))
  local p = main:WorldToPixel(Vector3(0, 0, 0))
  local size = SceneCite.GetScreenWH
  demo.Log(string.format("scene: the origin is at pixel (%.1f, %.1f) of %dx%d, %.2f units away",
                         p.x, p.y, size.x, size.y, p.z))
  SceneCite.ChangeAmbientLight()
  local lent = SceneLighting.ambientLight
  SceneCite.ReverAmbientLight()
  demo.Log(string.format("scene: UI light lent (%.4f, %.4f, %.4f) and given back", lent.r, lent.g, lent.b))
  SceneCite.disableTouch = true
  local locked = SceneCite.disableTouch
  SceneCite.disableTouch = false
  demo.Log("scene: touch locked " .. tostring(locked) .. ", unlocked " .. tostring(not SceneCite.disableTouch))
  -- Every enabled camera draws at the end of each frame; the record counts
  -- the passes of the next whole frame (the module may start in the middle
  -- of one, as it does after a restart).
  local first = Time.frameCount + 1
  demo.When(function() return Time.frameCount == first end, function()
    local before = Camera.RenderCount()
    demo.When(function() return Time.frameCount > first end, function()
      demo.Log("scene: " .. (Camera.RenderCount() - before) .. " camera passes drawn in a frame")
      demo.Done(M.name)
    end)
  end)
end

return M
