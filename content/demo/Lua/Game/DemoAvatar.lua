-- An avatar: the knight built from its bundle, its two parts combined into
-- one skinned mesh on its skeleton, and its clips "idle" and "wave" loaded
-- from their own bundles ("Animations/Knight/Animation/<clip>") as they are
-- first played. Once "wave" has played for a while, a picture of the
-- assembled knight goes to the data folder ("demo-avatar.png"), and the log
-- names the clips with the bundle references their cache holds (one each;
-- "stand", the clip every type has, is preloaded by SetAnimation).
-- The restart between the passes gives every clip back: the second pass
-- starts with none cached and loads them again.
local M = { name = "avatar" }

local MODEL = "Characters/Knight"
local TYPE = "Knight"
local CLIPS = { "idle", "wave", "stand" }  -- "stand": every type has it, preloaded
local PICTURE = "demo-avatar.png"
local WAVE_SECONDS = 0.9

local root

function M.Available()
  if not (Avtar and AvatarModels) then return false, "Avtar is missing" end
  if not (GameFramework and GameFramework.AssetManager and GameFramework.AssetManager.Instance) then
    return false, "GameFramework.AssetManager is missing"
  end
  return true
end

local function ClipPath(clip)
  return "Animations/" .. TYPE .. "/Animation/" .. clip
end

local function References(clip)
  local info = GameFramework.BundleManager.GetBundleInfo(ClipPath(clip), false)
  return info and info.reference or 0
end

local function CachedClips()
  local cached = {}
  for _, clip in ipairs(CLIPS) do
    if Avtar.GetAnimation(TYPE, clip) then cached[#cached + 1] = clip end
  end
  return #cached > 0 and table.concat(cached, ", ") or "none"
end

local function Assemble(asset, demo)
  root = AvatarModels.Instantiate(asset)
  local avatar = root:AddComponent("Avtar")
  avatar:SetSkeleton(root)
  for _, part in ipairs({ "Body", "Head" }) do
    local go = root.transform:Find(part).gameObject
    avatar:ChangeSkinnedMesh(part, go, part == "Head")
    go:SetActive(false)  -- the combined mesh on the skeleton shows it
  end
  local combined = root:GetComponent("SkinnedMeshRenderer")
  demo.Log("avatar: " .. TYPE .. " assembled from its parts: " .. #combined.bones .. " bones, "
    .. combined.sharedMesh.vertexCount .. " vertices")
  avatar:SetAnimation(root:GetComponent("Animator"), TYPE)
  return avatar
end

-- Plays `clip` (loading it first when needed), then calls `after`.
local function Play(avatar, clip, demo, after)
  if avatar:PlayAnimation(clip) then
    demo.Log("avatar: " .. clip .. " was cached and plays at once")
  else
    demo.Log("avatar: " .. clip .. " is loading from " .. ClipPath(clip))
  end
  demo.When(function() return avatar:GetCurAnimationName() == clip end, function()
    demo.Log("avatar: " .. clip .. " plays (" .. References(clip) .. " bundle reference)")
    after()
  end)
end

local function Finish(demo)
  local written = AvatarModels.WritePicture(root, PICTURE)
  demo.Log("avatar: picture of the knight waving " .. (written and ("in " .. PICTURE) or "could not be written"))
  local counts = {}
  for _, clip in ipairs(CLIPS) do counts[#counts + 1] = clip .. " " .. References(clip) end
  demo.Log("avatar: clips of " .. TYPE .. " and their bundle references: " .. table.concat(counts, ", ")
    .. "; " .. Avtar.GetAnimationCount(TYPE) .. " user")
  demo.Done(M.name)
end

function M.Run(demo)
  demo.Log("avatar: cached clips at the start of run " .. demo.pass .. ": " .. CachedClips())
  local manager = GameFramework.AssetManager.Instance
  manager:GetAssetAsync(MODEL, function(asset)
    if not asset then
      demo.Log("avatar: " .. MODEL .. " could not be loaded")
      demo.Done(M.name)
      return
    end
    local avatar = Assemble(asset, demo)
    manager:ReleaseAsset(MODEL)
    Play(avatar, "idle", demo, function()
      Play(avatar, "wave", demo, function()
        local until_ = Time.time + WAVE_SECONDS
        demo.When(function() return Time.time >= until_ end, function() Finish(demo) end)
      end)
    end)
  end)
end

function M.Dispose()
  if root and not IsNull(root) then Object.Destroy(root) end
  root = nil
end

return M
