/*
 * Gives scripts the Avtar component, with its class-wide operations as functions and the rest as
 * methods on an instance. Most entries bind the C++ function directly; lambdas stand where an
 * overload must be picked or an argument converted first.
 */
#include "characters/Avtar.h"
#include "characters/detail/Bindings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

void Bind_Avtar(lua::LuaState& state) {
    using namespace citadel::lua;
    using engine::Component;
    // The two Clear entries share one name and differ by argument type, a boolean or a string.
    // InitBoxCollider accepts any component and narrows it by cast, so one that is not a renderer
    // arrives in Avtar as null. Assigning onEnable replaces the function stored before.
    Namespace(state, "")
        .Class<Avtar, Component>("Avtar")
        .Function("Clear", [](bool force) { Avtar::Clear(force); })
        .Function("Clear", [](const std::string& type) { Avtar::Clear(type); })
        .Function("GetAnimation", &Avtar::GetAnimation)
        .Function("RetainAnimation", &Avtar::RetainAnimation)
        .Function("ReleaseAnimation", &Avtar::ReleaseAnimation)
        .Function("GetAnimationCount", &Avtar::GetAnimationCount)
        .Function("InitBoxCollider", [](Component* r) { return Avtar::InitBoxCollider(dynamic_cast<engine::Renderer*>(r)); })
        .Method("GetCurAnimationName", &Avtar::GetCurAnimationName)
        .Method("SetAnimation", &Avtar::SetAnimation)
        .Method("PlayAnimation", &Avtar::PlayAnimation)
        .Method("PreLoadAnim", &Avtar::PreLoadAnim)
        .Method("ClearCachedAnim", &Avtar::ClearCachedAnim)
        .Method("SetEnableReplay", &Avtar::SetEnableReplay)
        .Method("SetBoneQuality", [](Avtar& self, int quality) {
            // The cast checks no range, so scripts must pass the number of an existing
            // BonesPerVertex value.
            self.SetBoneQuality(static_cast<engine::BonesPerVertex>(quality));
        })
        .Method("SetSkeleton", &Avtar::SetSkeleton)
        .Method("ChangeSkinnedMesh", &Avtar::ChangeSkinnedMesh)
        .Method("RemoveSkinMeshInfo", &Avtar::RemoveSkinMeshInfo)
        .Method("Generate", &Avtar::Generate)
        .Method("GetDebugInfo", &Avtar::GetDebugInfo)
        // Scripts set it; a stored function is not handed back (reads nil).
        .Property("onEnable", [](const Avtar&) { return std::optional<bool>(); },
                  [](Avtar& self, citadel::Callback<> fn) { self.onEnable = std::move(fn); });
}

}  // namespace citadel::characters::detail
