/*
 * Lets scripts create and query their own zones. Init is wrapped to turn its returned reference
 * into a pointer to the same zone, and InGrid is bound as a static function.
 */
#include "battlemap/MapSafetyArea.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

void GameFramework::Bind_MapSafetyArea(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "GameFramework")
        .Class<MapSafetyArea>("MapSafetyArea")
        .Constructor<>()
        .Method("Init", [](MapSafetyArea& self, const std::string& data) { return &self.Init(data); })
        .Method("IsInSafetyArea", &MapSafetyArea::IsInSafetyArea)
        .Method("Clear", &MapSafetyArea::Clear)
        .Function("InGrid", &MapSafetyArea::InGrid);
}
