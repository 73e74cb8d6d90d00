-- Word filters: fetches the forbidden-pattern and sensitive-word lists from
-- the content server, then tests and masks a few player texts with them.
local M = { name = "word filters", peer = true }

local PLAYER_TEXTS = {
  "hello commander",
  "cheap gold at spam4u",
  "you bad word",
  "那个笨蛋又输了",
}
local WAIT_SECONDS = 3

local poll

function M.Available(demo)
  if not (Util and Util.ReqForbidConfig) then return false, "the word filters are not bound" end
  if not demo.ContentServer() then return false, "no content server is configured (remoteBundleUrl)" end
  return true
end

local function Report(demo)
  for _, text in ipairs(PLAYER_TEXTS) do
    demo.Log(string.format("word filters: %q forbidden=%s shown as %q", text,
                           tostring(Util.IsStringForbid(text)), Util.ReplaceSensitiveString(text)))
  end
end

function M.Run(demo)
  local base = demo.ContentServer()
  Util.ReqForbidConfig(base .. "/words/forbid.txt")
  Util.ReqSensitiveConfig(base .. "/words/sensitive.txt")
  -- The server answers in real time, however fast frames run.
  local since = demo.RealSeconds()
  poll = function()
    local ready = Util.IsForbidConfigInit() and Util.IsSensitiveConfigInit()
    if not ready and demo.RealSeconds() - since < WAIT_SECONDS then return end
    M.Dispose()
    if ready then
      demo.Log("word filters: both lists arrived from " .. base)
    else
      demo.Log("word filters: the lists did not arrive within " .. WAIT_SECONDS .. " s; texts pass unfiltered")
    end
    Report(demo)
    demo.Done(M.name)
  end
  FrameEvent:Add(poll)
end

function M.Dispose()
  if poll then
    FrameEvent:Remove(poll)
    poll = nil
  end
end

return M
