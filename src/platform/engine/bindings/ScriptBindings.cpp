/*
 * Registers a table of binder functions, each under a name, after first registering the component
 * types that scripts can add by name. A binder takes a script state and declares its classes
 * there, so this code touches no state itself. The order of the calls carries the inheritance: a
 * binder naming a base class comes after the one that declares that base.
 */
#include "platform/engine/bindings/ScriptBindings.h"

#include "platform/engine/ComponentTypes.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::engine::RegisterEngineBindings() {
    using citadel::lua::LuaBindings;
    // Component types scripts add by name.
    RegisterEngineComponentTypes();
    LuaBindings::Add("Vector2", &Bind_Vector2);
    LuaBindings::Add("Vector3", &Bind_Vector3);
    LuaBindings::Add("Vector4", &Bind_Vector4);
    LuaBindings::Add("Quaternion", &Bind_Quaternion);
    LuaBindings::Add("Color", &Bind_Color);
    LuaBindings::Add("Rect", &Bind_Rect);
    LuaBindings::Add("Time", &Bind_Time);
    LuaBindings::Add("Application", &Bind_Application);
    // The key follows the script-side class name, "Debug", while the C++ class behind it is
    // EngineLog.
    LuaBindings::Add("Debug", &Bind_EngineLog);
    // Bases before the classes derived from them.
    LuaBindings::Add("Object", &Bind_Object);
    // Component names Object as its base, and the Animator, AudioSource and Camera binders name
    // Component, so this entry must stay between them.
    LuaBindings::Add("Component", &Bind_Component);
    LuaBindings::Add("Transform", &Bind_Transform);
    LuaBindings::Add("GameObject", &Bind_GameObject);
    LuaBindings::Add("SoundClip", &Bind_SoundClip);
    LuaBindings::Add("AudioSource", &Bind_AudioSource);
    LuaBindings::Add("LayerMask", &Bind_LayerMask);
    LuaBindings::Add("Resources", &Bind_Resources);
    LuaBindings::Add("Operation", &Bind_Operation);
    LuaBindings::Add("SceneManager", &Bind_SceneManager);
    LuaBindings::Add("Texture", &Bind_Texture);
    LuaBindings::Add("RenderTarget", &Bind_RenderTarget);
    LuaBindings::Add("PixelTexture", &Bind_PixelTexture);
    LuaBindings::Add("Camera", &Bind_Camera);
    LuaBindings::Add("PostEffectLayer", &Bind_PostEffectLayer);
    LuaBindings::Add("Messages", &Bind_Messages);
    LuaBindings::Add("SceneLighting", &Bind_SceneLighting);
    LuaBindings::Add("Prefab", &Bind_Prefab);
    LuaBindings::Add("Material", &Bind_Material);
    LuaBindings::Add("Renderer", &Bind_Renderer);
    LuaBindings::Add("ParticleSystem", &Bind_ParticleSystem);
    // One entry may declare several classes: this one also binds TrailRenderer, and both of its
    // classes need Renderer declared first.
    LuaBindings::Add("LineRenderer", &Bind_LineRenderer);
    LuaBindings::Add("Projector", &Bind_Projector);
    LuaBindings::Add("Physics", &Bind_Physics);
    LuaBindings::Add("AnimationClip", &Bind_AnimationClip);
    LuaBindings::Add("Animator", &Bind_Animator);
    LuaBindings::Add("Mesh", &Bind_Mesh);
    LuaBindings::Add("SkinnedMeshRenderer", &Bind_SkinnedMeshRenderer);
}
