// A client folder layout in a temporary tree (persistent data, package
// streaming folder, settings), the catalogue and bundle manager reset around
// each test, and helpers that step the bundle manager like frames do.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "assets/AssetConst.h"
#include "assets/BundleCfg.h"
#include "assets/BundleManager.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Application.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/SettingsStore.h"
#include "support/TempDir.h"

namespace GameFramework::testing {

// A bundle named `name` whose main asset carries `text`.
inline std::string BundleBytes(const std::string& name, const std::string& text = "payload") {
    citadel::bundle::RespakBuilder builder(name);
    const auto slash = name.rfind('/');
    builder.Add(slash == std::string::npos ? name : name.substr(slash + 1), "txt", text);
    builder.Add("extra/other", "txt", "other of " + name);
    return builder.Build();
}

class BundleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        citadel::engine::ClaimMainThread();
        citadel::engine::Application::SetPersistentFolder(dir / "data");
        citadel::engine::Application::SetStreamingFolder(dir / "pkg");
        citadel::engine::SettingsStore::SetDefaultPath(dir / "settings.db");
        AssetConst::ResetForTests();
        BundleCfg::ResetForTests();
        BundleManager::ResetForTests();
    }

    void TearDown() override {
        BundleManager::ResetForTests();
        citadel::engine::BackgroundWork::Reset();
        BundleCfg::ResetForTests();
        AssetConst::ResetForTests();
        citadel::engine::SettingsStore::SetDefaultPath("");
        citadel::engine::Application::Reset();
    }

    // A packaged copy in the streaming folder.
    std::string Package(const std::string& bundlePath, const std::string& bytes) {
        return dir.Write("pkg/and/" + bundlePath + ".respak", bytes);
    }

    // Steps the manager with frame time `dt` until `done`; sleeps a little
    // between frames so worker threads can move. Gives up only once both
    // `maxFrames` frames and 30 s have passed: on a loaded machine (sanitizers,
    // parallel tests) the workers' retries can outlast any number of frames.
    bool StepUntil(const std::function<bool()>& done, float dt = 0.0f, int maxFrames = 4000) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < maxFrames || std::chrono::steady_clock::now() < giveUp; ++i) {
            if (done()) return true;
            Frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    void Step(int frames, float dt = 0.0f) {
        for (int i = 0; i < frames; ++i) Frame(dt);
    }

    // What a frame does for the manager: background results first, then its sweep.
    static void Frame(float dt) {
        citadel::engine::BackgroundWork::Deliver();
        BundleManager::Update(dt);
    }

    citadel::testing::TempDir dir;
};

}  // namespace GameFramework::testing
