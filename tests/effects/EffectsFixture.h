// A playing script state with every binding up to the effects folder's,
// the draw recorder on, and helpers that build small scenes and run frames
// of a fixed length.
#pragma once

#include <string>

#include "effects/ScriptBindings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "ui/CrossTypes.h"
#include "ui/ScriptBindings.h"
#include "ui/UIUtil.h"

namespace citadel::testing {

class EffectsTest : public LuaTest {
protected:
    // Frames of 1/8 s: sums of it are exact in single precision.
    static constexpr float kFrame = 0.125f;

    EffectsTest() {
        lua::LuaBindings::Clear();
        engine::RegisterEngineBindings();
        uikit::RegisterUIBindings();
        Core::Common::RegisterUIFrameworkBindings();
        effects::RegisterEffectsBindings();
        lua::LuaBindings::BindAll(state);
        engine::Application::SetPlaying(true);
        engine::DrawRecorder::SetRecording(true);
        baseline = state.ReferenceCount();
    }
    ~EffectsTest() override {
        engine::ResetEngine();
        Core::Utilities::CrossTypes::Reset();
        Core::Utilities::UIUtil::SetEffectAnchor(nullptr);
        lua::LuaBindings::Clear();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(kFrame);
    }

    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }

    engine::FrameDriver driver;
};

}  // namespace citadel::testing
