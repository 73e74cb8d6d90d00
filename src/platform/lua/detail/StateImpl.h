// The per-state tables behind the binder: bound classes by id and by type,
// the function sets the thunks point at, and the registry slots of the weak
// object table and the error handler. Private to the bridge's sources.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/lua/LuaBind.h"

namespace citadel::lua::detail {

struct StateImpl {
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<ClassInfo*> byId;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::vector<std::unique_ptr<FunctionSet>> functionSets;
    int objects = LUA_NOREF;    // weak-valued: object address -> its Lua value
    int traceback = LUA_NOREF;  // message handler of protected calls
};

StateImpl& ImplOf(lua_State* L);

}  // namespace citadel::lua::detail
