/*
 * Fills two separate registries in one call: component types that objects can carry, and binders
 * that give a Lua state its script classes. A class may be in either or both, so most of the view
 * components here can be created by name but get no script class from this call.
 */
#include "characters/ScriptBindings.h"

#include "characters/CameraZoom.h"
#include "characters/HeroAnimationCamera.h"
#include "characters/ViewComponents.h"
#include "characters/detail/Bindings.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"

void citadel::characters::RegisterCharactersBindings() {
    using citadel::engine::GameObject;
    GameObject::RegisterComponentType<::HeroAnimationCamera>("HeroAnimationCamera");
    GameObject::RegisterComponentType<::CameraZoom>("CameraZoom");
    GameObject::RegisterComponentType<::LockTargetCamera>("LockTargetCamera");
    GameObject::RegisterComponentType<::LookAtMainCamera>("LookAtMainCamera");
    GameObject::RegisterComponentType<::FollowCamera>("FollowCamera");
    GameObject::RegisterComponentType<::CaptrueCamera>("CaptrueCamera");
    GameObject::RegisterComponentType<::ChangeWithMouse>("ChangeWithMouse");
    GameObject::RegisterComponentType<::SpinWithMouseTwo>("SpinWithMouseTwo");
    GameObject::RegisterComponentType<::SimplePathControl>("SimplePathControl");
    using citadel::lua::LuaBindings;
    // CameraActiveMgr has a binder but no component entry above, as its operations are class-wide
    // and need no object to carry them.
    LuaBindings::Add("CameraActiveMgr", &detail::Bind_CameraActiveMgr);
    LuaBindings::Add("HeroAnimationCamera", &detail::Bind_HeroAnimationCamera);
    LuaBindings::Add("CaptrueCamera", &detail::Bind_CaptrueCamera);
    LuaBindings::Add("ChangeWithMouse", &detail::Bind_ChangeWithMouse);
}
