-- The battle-map part of the demo: loads the demo field with its gates and
-- safety zone, asks for a route across the river, closes the bridges and
-- asks again. Returns the route texts it printed.
local BattleMapDemo = {}

local MAP = "demo_battle"

function BattleMapDemo.Run()
    local terrain = GameFramework.MapTerrain.GetInstance()
    terrain:InitTerrain(MAP)
    terrain:InitObstacle(MAP)
    terrain:InitSafetyArea(MAP)

    local camp = Vector3.New(3, 0, 3)
    local ford = Vector3.New(15, 0, 40)
    local open = terrain:FindPath(camp, ford)
    print("route across the river: " .. open)
    print("camp is safe: " .. tostring(terrain:IsInSafetyArea(Vector3.New(5, 0, 3))))

    terrain:ChangeObstacleState(1, false)
    terrain:ChangeObstacleState(2, false)
    local closed = terrain:FindPath(camp, ford)
    print("with both bridges closed: '" .. closed .. "'")
    terrain:ChangeObstacleState(1, true)
    terrain:ChangeObstacleState(2, true)
    return open, closed
end

return BattleMapDemo
