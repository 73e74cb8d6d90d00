-- The scripts' JSON library: a round trip through cjson.
local M = { name = "json" }

function M.Available()
  local ok = pcall(require, "cjson")
  return ok, "the cjson library is missing"
end

function M.Run(demo)
  local cjson = require("cjson")
  local save = { player = "demo", level = 3, heroes = { "archer", "knight" }, gold = 1250.5 }
  local text = cjson.encode(save)
  local back = cjson.decode(text)
  demo.Log("json: encoded a save of " .. #text .. " bytes; decoded level " .. back.level ..
           " with " .. #back.heroes .. " heroes")
  demo.Done(M.name)
end

return M
