// A script state with the engine's, the toolkit's and the ui folder's
// bindings, playing, with the scripts' guide hooks called by name in it.
#pragma once

#include "platform/engine/Application.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "ui/CrossTypes.h"
#include "ui/ScriptBindings.h"
#include "ui/UIScriptCall.h"

namespace citadel::testing {

class UITest : public LuaTest {
protected:
    UITest() {
        lua::LuaBindings::Clear();
        engine::RegisterEngineBindings();
        uikit::RegisterUIBindings();
        Core::Common::RegisterUIFrameworkBindings();
        lua::LuaBindings::BindAll(state);
        engine::Application::SetPlaying(true);
        Core::Common::UIScriptCall::Set([this](std::string_view name, lua::LuaValue arg) {
            if (const lua::LuaRef fn = state.GetFunction(name, false); fn.IsFunction()) fn.Call(arg);
        });
        baseline = state.ReferenceCount();
    }
    ~UITest() override {
        // Components give their script functions back before the state's
        // reference count is checked.
        engine::ResetEngine();
        Core::Common::UIScriptCall::Set(nullptr);
        Core::Utilities::CrossTypes::Reset();
        lua::LuaBindings::Clear();
    }

    engine::FrameDriver driver;
};

}  // namespace citadel::testing
