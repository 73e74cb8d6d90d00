/*
 * Keeps one shared sound manager in a function-local static, builds its audio sources under the
 * main camera, and passes interface sounds to a script callback. Init has to run before the source
 * accessors give anything, and SetScriptCall before PlayAudio has an effect. The callback is held
 * apart from the instance, so ShutDown and SetInstance leave it in place.
 */
#include "assets/SoundManager.h"

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"

namespace Common::Asset {
namespace {

using citadel::engine::AudioSource;
using citadel::engine::GameObject;

std::shared_ptr<SoundManager>& Instance() {
    static std::shared_ptr<SoundManager> instance;
    return instance;
}

SoundManager::ScriptCall& ScriptCallSlot() {
    static SoundManager::ScriptCall call = nullptr;
    return call;
}

constexpr std::string_view kPlayUISound = "GameSoundMgr.PlayUISound";

}  // namespace

std::shared_ptr<SoundManager> SoundManager::instance() {
    auto& slot = Instance();
    if (!slot) slot = std::make_shared<SoundManager>();
    return slot;
}

void SoundManager::SetInstance(std::shared_ptr<SoundManager> manager) { Instance() = std::move(manager); }

void SoundManager::SetScriptCall(ScriptCall call) { ScriptCallSlot() = call; }

void SoundManager::Init() {
    GameObject* camera = GameObject::FindByTag(citadel::engine::Camera::kMainTag);
    if (!camera) throw citadel::ScriptError("SoundManager.Init: no object is tagged \"MainCamera\"");
    // Cleared only after the camera check, so a throw above leaves the earlier sources in the
    // list.
    _sources.clear();
    for (int i = 0; i < _maxAudioCount; ++i) {
        GameObject* child = GameObject::Create("Audio_" + std::to_string(i));
        child->transform()->SetParent(camera->transform(), false);
        auto* source = child->AddComponent<AudioSource>();
        source->SetAutoPlay(false);
        source->SetVolume(_soundVolume);
        source->SetAttenuation(AudioSource::Attenuation::Linear);
        _sources.emplace_back(source);
    }
    // Gives an empty handle past the end of the list; the default count of 3 fills indices 0, 1
    // and 2 exactly.
    const auto source = [this](std::size_t i) {
        return i < _sources.size() ? _sources[i] : citadel::engine::Handle<AudioSource>{};
    };
    _musicSource = source(0);
    _voiceSource = source(1);
    _uiSource = source(2);
    if (AudioSource* music = _musicSource.Get()) {
        // Replaces the sound volume that the loop gave this source along with the others.
        music->SetVolume(_musicVolume);
        music->SetMute(!_isMusicOpen);
    }
    for (AudioSource* sound : {_voiceSource.Get(), _uiSource.Get()}) {
        if (!sound) continue;
        sound->SetVolume(_soundVolume);
        sound->SetMute(!_isAudioOpen);
    }
}

void SoundManager::PlayAudio(const std::string& name) {
    if (ScriptCall call = ScriptCallSlot()) call(kPlayUISound, name);
}

void SoundManager::Puase(bool val) { (void)val; }

// Empties only the slot; whoever still holds the shared_ptr keeps the old manager alive.
void SoundManager::ShutDown() { Instance().reset(); }

}  // namespace Common::Asset
