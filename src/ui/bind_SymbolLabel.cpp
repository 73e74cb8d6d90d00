/*
 * Makes SymbolLabel and UITexturePixelOp available to Lua scripts, each through its own bind
 * function. SymbolLabel is bound as a plain component, while UITexturePixelOp is bound on
 * LuaBehaviour and so also offers scripts the methods registered for that class. One static
 * function starts an engine task that runs a script callback after a delay.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UILabel.h"
#include "ui/LuaBehaviour.h"
#include "ui/SymbolLabel.h"
#include "ui/UITexturePixelOp.h"
#include "ui/detail/ListBindings.h"

void Bind_SymbolLabel(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using S = SymbolLabel;
    using citadel::engine::Transform;
    using citadel::uikit::UILabel;
    // `label` and `symbolParent` are held in reference wrappers, so their getters unwrap a plain
    // pointer with Get() and their setters assign one; the other fields bind directly.
    Namespace(state, "")
        .Class<S, citadel::engine::Component>("SymbolLabel")
        .Property("label", [](const S& self) { return self.label.Get(); },
                  [](S& self, UILabel* label) { self.label = label; })
        .Field("atlas", &S::atlas)
        .Field("symbolSize", &S::symbolSize)
        .Field("offsetX", &S::offsetX)
        .Field("offsetY", &S::offsetY)
        .Property("symbolParent", [](const S& self) { return self.symbolParent.Get(); },
                  [](S& self, Transform* parent) { self.symbolParent = parent; })
        .Field("symbolPlace", &S::symbolPlace)
        .Method("UpdateLabel", &S::UpdateLabel)
        .Method("Clear", &S::Clear);
}

void Bind_UITexturePixelOp(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using P = UITexturePixelOp;
    Namespace(state, "")
        .Class<P, Core::Common::LuaBehaviour>("UITexturePixelOp")
        .Field("Radius", &P::Radius)
        .Field("EndAlphaPerc", &P::EndAlphaPerc)
        .Field("Distance", &P::Distance)
        .Field("Color", &P::Color)
        .Method("SetEnableOp", &P::SetEnableOp)
        .Function("DelayToInvokeDo", [](citadel::Callback<> action, float delaySeconds) {
            // The inner lambda keeps its own copy of the callback, since it runs after this call
            // has returned. An empty callback is accepted: the task still starts and then calls
            // nothing. Scripts get true when Start returns a nonzero value, not the value itself.
            return citadel::engine::Tasks::Start(P::DelayToInvokeDo([action] {
                if (action) action();
            }, delaySeconds)) != 0;
        });
}
