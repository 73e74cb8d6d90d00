// Script functions kept by name on a scene object, called by the components
// derived from this one (a panel's lifecycle, a widget's input events).
//
// The component owns the references it holds: RemoveDelegate and the
// component's destruction release them. A reference whose Lua state was
// disposed (a restart disposes Lua before the UI) calls nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/LuaValue.h"

namespace Core::Common {

class LuaBehaviour : public citadel::engine::Component {
public:
    using Value = citadel::lua::LuaValue;

    // Stores `action` under `name`; a name registered already keeps its
    // first function (the extra call is logged).
    void RegisterDelegate(std::string name, citadel::lua::LuaRef action);
    // Releases the function under `name`; nothing for an unknown name.
    void RemoveDelegate(std::string_view name);
    bool HasDelegate(std::string_view name) const { return _callers.count(name) > 0; }

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    // Calls the function under `name` while the application plays: with no
    // arguments when both values are empty, with (p1) when p2 is empty, else
    // with (p1, p2). Unregistered names are ignored. A Lua error comes out as
    // citadel::ScriptError.
    void _CallDelegate(std::string_view name, const Value& p1 = {}, const Value& p2 = {});

    void OnDestroy() override;
    // Releases every function held.
    void ReleaseDelegates() { _callers.clear(); }

private:
    std::map<std::string, citadel::lua::LuaRef, std::less<>> _callers;
};

}  // namespace Core::Common
