#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_TweenTrigger(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = TweenTrigger;
    Namespace(state, "")
        .Class<T, engine::Component>("TweenTrigger")
        .Enum<T::Trigger>("Trigger", {{"OnClick", T::Trigger::OnClick},
                                      {"OnPress", T::Trigger::OnPress},
                                      {"OnRelease", T::Trigger::OnRelease},
                                      {"OnHoverTrue", T::Trigger::OnHoverTrue},
                                      {"OnHoverFalse", T::Trigger::OnHoverFalse},
                                      {"OnDoubleClick", T::Trigger::OnDoubleClick}})
        .Enum<T::Direction>("Direction", {{"Forward", T::Direction::Forward},
                                          {"Reverse", T::Direction::Reverse},
                                          {"Toggle", T::Direction::Toggle}})
        .Property(
            "tweenTarget", [](const T& self) { return self.tweenTarget.Get(); },
            [](T& self, engine::GameObject* target) { self.tweenTarget = target; })
        .Field("includeChildren", &T::includeChildren)
        .Field("trigger", &T::trigger)
        .Field("playDirection", &T::playDirection)
        .Field("resetOnPlay", &T::resetOnPlay)
        .Method("Play", &T::Play);
}

}  // namespace citadel::uikit
