/*
 * Passes each lifecycle event to the script function of the same name, through _CallDelegate.
 */
#include "ui/LuaPanel.h"

namespace Core::Common {

void LuaPanel::OnRecycle() { _CallDelegate("OnRecycle"); }

std::shared_ptr<citadel::engine::Component> LuaPanel::CopyForClone() const {
    return CopyAs<LuaPanel>([this](LuaPanel& copy) { copy.canPool = canPool; });
}

void LuaPanel::Start() { _CallDelegate("Start"); }

void LuaPanel::OnEnable() { _CallDelegate("OnEnable"); }

void LuaPanel::OnDisable() { _CallDelegate("OnDisable"); }

void LuaPanel::OnDestroy() {
    // The functions go even when "OnDestroy" fails.
    struct Release {
        LuaPanel& panel;
        // Runs during unwinding too, and only after the script call, which still needs its
        // function. The qualified name avoids calling this override again.
        ~Release() { panel.LuaBehaviour::OnDestroy(); }
    } release{*this};
    _CallDelegate("OnDestroy");
}

}  // namespace Core::Common
