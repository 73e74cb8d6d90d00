// The sound service as scripts use it: real Lua scripts through the Lua
// host's bridge, and a real sound from a real bundle heard in the file the
// loopback device writes.
#include <gtest/gtest.h>

#include "assets/SoundManager.h"
#include "core/LuaHost.h"
#include "platform/audio/AudioOutput.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaClient.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

using Common::Asset::SoundManager;
using citadel::engine::AudioSource;
using citadel::engine::GameObject;

// Runs Lua scripts against the sound service and checks the audio sources it creates, its
// script-facing behaviour and the samples it finally produces. The fixture sets up a tagged main
// camera and a Lua client, and both scripts and C++ reach the same service through its shared
// instance. This static slot carries an asset from a test into Lua: the test fills it, and a
// script reads it through Probe.Asset. Because the slot and the instance outlive a single test,
// the fixture clears both at the end.
citadel::bundle::AssetPtr& GivenAsset() {
    static citadel::bundle::AssetPtr asset;
    return asset;
}

// The bound function reads the slot when the script calls it, so a test may fill the slot long
// after the Lua state was made. It returns a copy of the pointer, not a reference to the slot.
void BindProbe(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "Probe").Function("Asset", [] { return GivenAsset(); });
}

class SoundManagerTest : public citadel::testing::EngineTest {
protected:
    SoundManagerTest() {
        // The host is joined and the Probe binding added before the Lua client is created, so that
        // the client's state can have both.
        GameFramework::LuaHost::Join();
        citadel::lua::LuaBindings::Add("Probe", &BindProbe);
        camera = GameObject::Create("Camera");
        // The tag is what makes this the main camera for Init; the object's name plays no part in
        // that.
        camera->SetTag(std::string(citadel::engine::Camera::kMainTag));
        camera->AddComponent<citadel::engine::Camera>();
        client = GameObject::Create("LuaClient")->AddComponent<citadel::lua::LuaClient>();
    }
    // Output is stopped first, while the sources still exist. Dropping the instance and the static
    // asset keeps one test's settings and clip out of the next.
    ~SoundManagerTest() override {
        citadel::audio::AudioOutput::Stop();
        SoundManager::SetInstance(nullptr);
        GivenAsset().reset();
        GameObject::DestroyNow(client->gameObject());
    }

    // A Lua error, a failed assert in the script included, leaves here as a C++ exception and so
    // fails the test unless it is caught. The leading = makes Lua show the chunk name as plain
    // "test" in messages.
    void Run(const std::string& code) { client->luaState()->DoString(code, "=test"); }

    // The children of the main camera, in order.
    std::vector<GameObject*> Children() const {
        std::vector<GameObject*> out;
        for (auto* t : camera->transform()->children()) out.push_back(t->gameObject());
        return out;
    }

    GameObject* camera = nullptr;
    citadel::lua::LuaClient* client = nullptr;
};

TEST_F(SoundManagerTest, InitMakesThreeMutedSilentSourcesAudio0To2UnderTheMainCamera) {
    Run("Common.Asset.SoundManager.instance:Init()");
    const auto children = Children();
    // Has to stop the test on a mismatch, because the loop indexes the three-entry roles array by
    // child number.
    ASSERT_EQ(children.size(), 3u);
    const auto manager = SoundManager::instance();
    // The order ties names to roles: Audio_0 is music, Audio_1 voice and Audio_2 interface, the
    // last being the one the clip test looks up by name.
    const AudioSource* roles[] = {manager->musicSource(), manager->voiceSource(), manager->uiSource()};
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->name(), "Audio_" + std::to_string(i));
        const auto* source = children[i]->GetComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source, roles[i]);
        EXPECT_TRUE(source->mute());
        EXPECT_FALSE(source->autoPlay());
        EXPECT_FALSE(source->isPlaying());
        EXPECT_FLOAT_EQ(source->volume(), 0.5f);
        EXPECT_EQ(source->attenuation(), AudioSource::Attenuation::Linear);
    }
}

TEST_F(SoundManagerTest, InitReadsTheVolumesAndSwitchesAndLaterChangesLeaveTheSourcesAlone) {
    // Each value set after Init differs from the one before it, so a source that followed the
    // later changes, or a pause call that applied them again, would show up in the checks below.
    Run(R"(
        local sm = Common.Asset.SoundManager.instance
        sm.musicVolume, sm.soundVolume, sm.isMusicOpen, sm.isAudioOpen = 0.25, 0.75, true, false
        sm:Init()
        sm.musicVolume, sm.soundVolume, sm.isMusicOpen, sm.isAudioOpen = 1, 0, false, true
        sm:Puase(true)
        assert(sm.musicVolume == 1 and sm.soundVolume == 0 and not sm.isMusicOpen and sm.isAudioOpen)
    )");
    const auto manager = SoundManager::instance();
    EXPECT_FLOAT_EQ(manager->musicSource()->volume(), 0.25f);
    EXPECT_FALSE(manager->musicSource()->mute());
    // Voice and interface share one volume and one switch: soundVolume 0.75 reaches both, and
    // isAudioOpen false mutes both.
    for (const AudioSource* sound : {manager->voiceSource(), manager->uiSource()}) {
        EXPECT_FLOAT_EQ(sound->volume(), 0.75f);
        EXPECT_TRUE(sound->mute());
    }
}

TEST_F(SoundManagerTest, PlayAudioCallsTheScriptsPlayUISoundOnceWithTheName) {
    // The second call needs no assert of its own: if a missing GameSoundMgr raised an error, Run
    // would throw.
    Run(R"(
        heard = {}
        GameSoundMgr = { PlayUISound = function(name) heard[#heard + 1] = name end }
        Common.Asset.SoundManager.instance:PlayAudio('click')
        assert(#heard == 1 and heard[1] == 'click', table.concat(heard, ','))
        GameSoundMgr = nil
        Common.Asset.SoundManager.instance:PlayAudio('click')  -- missing function: logged, nothing raised
    )");
}

TEST_F(SoundManagerTest, TheInstanceIsMadeOnFirstUseReplaceableAndForgottenByShutDown) {
    // After ShutDown the next read must give a new object; comparing with mine shows that the
    // replaced instance was really let go.
    Run(R"(
        local SM = Common.Asset.SoundManager
        local first = SM.instance
        assert(first ~= nil and SM.instance == first)
        local mine = SM.New()
        SM.instance = mine
        assert(SM.instance == mine)
        mine:ShutDown()
        assert(SM.instance ~= mine and SM.instance ~= nil)
    )");
}

TEST_F(SoundManagerTest, InitWithoutAMainCameraIsAScriptError) {
    GameObject::DestroyNow(camera);
    // The object is gone, so the pointer is cleared to keep Children or later code from following
    // it.
    camera = nullptr;
    try {
        Run("Common.Asset.SoundManager.instance:Init()");
        // FAIL records the failure and returns from the test, so the handler below does not
        // swallow it. The handler checks the message, since some other script error would not
        // prove the point.
        FAIL() << "Init went through";
    } catch (const citadel::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("no object is tagged \"MainCamera\""), std::string::npos) << e.what();
    }
}

// A 440 Hz sine at half scale, packed into a bundle as a WAV asset, played
// by the scripts' PlayUISound through the interface source at 0.8: the file
// holds it at 0.4, in both channels, for its half second, then silence.
TEST_F(SoundManagerTest, AClipPlayedThroughTheInterfaceSourceIsInTheWrittenFileAtItsVolume) {
    if (!citadel::testing::HaveTool("sox")) GTEST_SKIP() << "sox is needed (scripts/install-deps.sh)";
    citadel::testing::TempDir dir;
    // The tone has one channel and lasts 0.5 s at 48000 frames per second, which makes 24000
    // frames, the split point used in the checks below.
    ASSERT_TRUE(citadel::testing::MakeTone(dir / "sounds/click.wav", {440, 0.5, 0.5, 48000, 1}));
    citadel::bundle::RespakBuilder builder("sound/ui");
    std::string error;
    ASSERT_TRUE(builder.AddFolder(dir / "sounds", &error)) << error;
    ASSERT_TRUE(builder.WriteFile(dir / "ui.respak"));
    const auto bundle = citadel::bundle::AssetBundle::LoadFromFile(dir / "ui.respak", &error);
    ASSERT_NE(bundle, nullptr) << error;
    GivenAsset() = bundle->LoadAsset("click");
    ASSERT_NE(GivenAsset(), nullptr);

    const std::string file = dir / "mix.wav";
    ASSERT_TRUE(citadel::audio::AudioOutput::Start(file, &error)) << error;
    // The settings come before Init because Init is what copies them to the sources, and PlayAudio
    // comes after it because the script's handler looks for Audio_2, which Init creates.
    Run(R"(
        GameSoundMgr = {}
        function GameSoundMgr.PlayUISound(name)
          local ui = GameObject.Find('Audio_2'):GetComponent('AudioSource')
          ui.clip = SoundClip.FromAsset(Probe.Asset())
          ui:Play()
        end
        local sm = Common.Asset.SoundManager.instance
        sm.soundVolume, sm.isAudioOpen = 0.8, true
        sm:Init()
        sm:PlayAudio('click')
    )");
    // 45 steps of 1/60 s at 48000 frames per second give 36000 frames: 24000 of tone and 12000 of
    // silence after it.
    driver.RunDeterministic(45, 1.0f / 60);  // 0.75 s
    // Output is stopped before the file is read back, so the mix is complete.
    citadel::audio::AudioOutput::Stop();

    const auto mixed = citadel::testing::ReadSound(file);
    ASSERT_EQ(mixed.channels, 2);
    EXPECT_EQ(mixed.frames(), 36000);
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const auto clip = mixed.Channel(channel, 0, 24000);
        EXPECT_NEAR(citadel::testing::Peak(clip), 0.4, 0.002);
        // A sine's RMS is its peak divided by the square root of 2, here about 0.283. Together
        // with the peak this would expose clipping or gaps that the peak alone would miss.
        EXPECT_NEAR(citadel::testing::Rms(clip), 0.4 / std::sqrt(2.0), 0.002);
        EXPECT_NEAR(citadel::testing::Frequency(clip, mixed.rate), 440, 0.5);
        // The comparison is exact on purpose: once the clip has ended, not even a faint remainder
        // may be left in the last 12000 frames.
        EXPECT_EQ(citadel::testing::Peak(mixed.Channel(channel, 24000)), 0.0);
    }
}

}  // namespace
