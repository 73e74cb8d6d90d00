// Core.CameraActiveMgr for scripts: every operation is class-wide; an
// instance scripts make is empty.
#include "characters/CameraActiveMgr.h"
#include "characters/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

// TestPlanesAABB has three overloads, for an object, a point and a box. Its bare name would be
// ambiguous as a function pointer, so each cast selects one; scripts see a single name and choose
// by the argument they pass.
void Bind_CameraActiveMgr(lua::LuaState& state) {
    using namespace citadel::lua;
    using M = Core::CameraActiveMgr;
    using citadel::engine::Bounds;
    using citadel::engine::Camera;
    using citadel::engine::GameObject;
    using citadel::engine::Vector3;
    // The empty constructor entry is what lets scripts make an instance at all. maxActive is bound
    // by address, so scripts work on the same value as the C++ code.
    Namespace(state, "Core")
        .Class<M>("CameraActiveMgr")
        .Constructor<>()
        .StaticField("maxActive", &M::maxActive)
        .Function("InitScene", &M::InitScene)
        .Function("SetCamera", &M::SetCamera)
        .Function("AddActive", &M::AddActive)
        .Function("AddActives", &M::AddActives)
        .Function("RemoveActive", &M::RemoveActive)
        .Function("EnableType", &M::EnableType)
        .Function("UpdateAll", &M::UpdateAll)
        .Function("Update", &M::Update)
        .Function("TestPlanesAABB", static_cast<bool (*)(GameObject*)>(&M::TestPlanesAABB))
        .Function("TestPlanesAABB", static_cast<bool (*)(Vector3)>(&M::TestPlanesAABB))
        .Function("TestPlanesAABB", static_cast<bool (*)(const Bounds&)>(&M::TestPlanesAABB))
        .Function("Clear", &M::Clear);
}

}  // namespace citadel::characters::detail
