// A script state with the engine's, the native bridge's and the reporting
// bindings, a settings store of its own, and the native side reset after.
#pragma once

#include "core/bridge/ScriptBindings.h"
#include "diagnostics/reporting/ScriptBindings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/java/NativeBridge.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

namespace citadel::testing {

class ReportingTest : public LuaTest {
protected:
    ReportingTest() {
        engine::SettingsStore::SetDefaultPath(folder / "settings.db");
        engine::RegisterEngineBindings();
        core::RegisterBridgeBindings();
        diagnostics::RegisterReportingBindings();
        lua::LuaBindings::BindAll(state);
    }
    ~ReportingTest() override {
        engine::Device::OverrideNetwork(std::nullopt);
        java::NativeBridge::Reset();
        engine::SettingsStore::SetDefaultPath(folder / "unused.db");
    }

    // The phone paths on the simulated device (before objects are made).
    static void SimulateAndroid() {
        engine::Application::SetPlatform(engine::DevicePlatform::Android);
        java::NativeBridge::SetSide(java::NativeSide::Simulated);
    }

    TempDir folder;
    engine::FrameDriver driver;
};

}  // namespace citadel::testing
