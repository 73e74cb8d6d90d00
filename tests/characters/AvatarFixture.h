// A client with the demo knight and its clips packaged as bundles: the
// knight model ("characters/knight"), one bundle per clip under
// "animations/knight/animation/" ("idle", "wave" and "stand", the
// fallback a failed clip plays), and "bad" (a bundle whose main asset is
// text, not a clip). Frames run through the real frame driver with the
// bundle manager's sweep hooked on it; the avatar's loads go through the
// real asset manager.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "assets/AssetManager.h"
#include "assets/BundleFixture.h"
#include "characters/Avtar.h"
#include "characters/AvatarModels.h"
#include "platform/engine/Engine.h"
#include "support/LogCapture.h"

namespace citadel::testing {

inline std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(CITADEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline const std::string kClipFolder = "content/demo/Animations/Knight/Animation/";

class AvatarFixture : public GameFramework::testing::BundleFixture {
protected:
    void SetUp() override {
        engine::ResetEngine();
        BundleFixture::SetUp();
        GameFramework::BundleCfg::Init(1);
        GameFramework::BundleCfg::_IsStreamingFileInit = true;
        Pack("characters/knight", "knight", "glb", ReadSourceFile("content/demo/Characters/Knight/knight.glb"));
        for (const char* clip : {"idle", "wave"})
            Pack(ClipBundle(clip), clip, "glb", ReadSourceFile(kClipFolder + clip + "/" + clip + ".glb"));
        Pack(ClipBundle("stand"), "stand", "glb", ReadSourceFile(kClipFolder + "stand/stand.glb"));
        Pack(ClipBundle("bad"), "bad", "txt", "not a clip");
        GameFramework::AssetManager::DestroyInstance();
        GameFramework::AssetManager::CreateInstance(false);
        manager = GameFramework::AssetManager::Instance();
        engine::FrameDriver::AddFrameHook([] { GameFramework::BundleManager::Update(0.0f); });
    }

    void TearDown() override {
        engine::ResetEngine();  // the avatars give back their uses first
        Avtar::Clear(true);
        GameFramework::AssetManager::DestroyInstance();
        BundleFixture::TearDown();
    }

    static std::string ClipBundle(const std::string& clip) { return "animations/knight/animation/" + clip; }

    void Pack(const std::string& bundlePath, const std::string& asset, const std::string& type,
              const std::string& bytes) {
        bundle::RespakBuilder builder(bundlePath);
        builder.Add(asset, type, bytes);
        Package(bundlePath, builder.Build());
        GameFramework::BundleCfg::SetStreamingBundle(bundlePath, true);
    }

    // The references a bundle holds now (0 without a record).
    static int References(const std::string& bundlePath) {
        const auto info = GameFramework::BundleManager::GetBundleInfo(bundlePath, false);
        return info ? info->reference : 0;
    }

    void Frames(int count, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < count; ++i) driver.RunFrame(dt);
    }

    // Runs frames until `done` (bundles may load on worker threads).
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            driver.RunFrame(1.0f / 30.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The knight built from its bundle, hidden parts and all.
    engine::GameObject* Knight() {
        bundle::AssetPtr asset;
        manager->GetAssetAsync("Characters/Knight", [&](bundle::AssetPtr a) { asset = std::move(a); });
        EXPECT_TRUE(FramesUntil([&] { return asset != nullptr; }));
        engine::GameObject* root = AvatarModels::Instantiate(asset);
        manager->ReleaseAsset("Characters/Knight");
        return root;
    }

    // An avatar on a fresh knight, playing clips of type "Knight".
    Avtar& AvatarOnKnight() {
        engine::GameObject* root = Knight();
        auto* avatar = root->AddComponent<Avtar>();
        avatar->SetAnimation(root->GetComponent<engine::Animator>(), "Knight");
        return *avatar;
    }

    LogCapture log;
    engine::FrameDriver driver;
    GameFramework::AssetManager* manager = nullptr;
};

}  // namespace citadel::testing
