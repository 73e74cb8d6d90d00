// The engine's script bindings, one per bound class (bind_<Class>.cpp).
#pragma once

namespace citadel::lua {
// Gives the code that sets up a Lua state one free function per engine type to call, all of the
// same shape: a LuaState by reference in, nothing out. Only the class name is declared here, which
// is enough for reference parameters and keeps the Lua headers out of the files that include this
// one.
class LuaState;
}

namespace citadel::engine {

// The void result leaves a caller nothing to test after the call. A new binding needs its
// declaration here with the same namespace and signature as its definition, or its callers will
// not link.
void Bind_Vector2(lua::LuaState& state);
void Bind_Vector3(lua::LuaState& state);
void Bind_Vector4(lua::LuaState& state);
void Bind_Quaternion(lua::LuaState& state);
void Bind_Color(lua::LuaState& state);
void Bind_Time(lua::LuaState& state);
void Bind_Application(lua::LuaState& state);
void Bind_EngineLog(lua::LuaState& state);
void Bind_Object(lua::LuaState& state);
void Bind_Component(lua::LuaState& state);
void Bind_Transform(lua::LuaState& state);
void Bind_SoundClip(lua::LuaState& state);
void Bind_AudioSource(lua::LuaState& state);
void Bind_GameObject(lua::LuaState& state);
void Bind_LayerMask(lua::LuaState& state);
void Bind_Resources(lua::LuaState& state);
void Bind_Operation(lua::LuaState& state);
void Bind_SceneManager(lua::LuaState& state);
void Bind_Rect(lua::LuaState& state);
void Bind_Camera(lua::LuaState& state);
void Bind_Texture(lua::LuaState& state);
void Bind_RenderTarget(lua::LuaState& state);
void Bind_PixelTexture(lua::LuaState& state);
void Bind_PostEffectLayer(lua::LuaState& state);
void Bind_Messages(lua::LuaState& state);
void Bind_SceneLighting(lua::LuaState& state);
void Bind_Prefab(lua::LuaState& state);
void Bind_Material(lua::LuaState& state);
void Bind_Renderer(lua::LuaState& state);
void Bind_ParticleSystem(lua::LuaState& state);
void Bind_LineRenderer(lua::LuaState& state);
void Bind_Projector(lua::LuaState& state);
void Bind_Physics(lua::LuaState& state);
void Bind_AnimationClip(lua::LuaState& state);
void Bind_Animator(lua::LuaState& state);
void Bind_Mesh(lua::LuaState& state);
void Bind_SkinnedMeshRenderer(lua::LuaState& state);

}  // namespace citadel::engine
