/*
 * Declares the root script class for engine objects, with a writable name, a read-only instanceId
 * and functions that control lifetime; it has no base, so it can be bound first.
 */
#include "platform/engine/Object.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Object(lua::LuaState& state) {
    using namespace citadel::lua;
    // Destroy without a delay leaves that value to the C++ default.
    Namespace(state, "")
        .Class<Object>("Object")
        .Property("name", [](const Object& self) { return self.name(); },
                  [](Object& self, std::string name) { self.SetName(std::move(name)); })
        .Property("instanceId", &Object::instanceId)
        .Function("Destroy", [](Object* obj, float delaySeconds) { Object::Destroy(obj, delaySeconds); })
        .Function("Destroy", [](Object* obj) { Object::Destroy(obj); })
        .Function("DestroyNow", &Object::DestroyNow)
        .Function("KeepAcrossLoads", &Object::KeepAcrossLoads);
}

}  // namespace citadel::engine
