// Clips from bundle assets: scripts load a sound asset through the asset
// manager and decode it here.
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/bindings/detail/Bindings.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/EngineLog.h"
#include "platform/lua/LuaBind.h"

namespace citadel::audio {
namespace {

// nullptr (logged) for a destroyed asset or bytes that are not a sound.
std::shared_ptr<engine::SoundClip> FromAsset(const bundle::Asset* asset) {
    if (!asset || !asset->IsAlive()) {
        engine::EngineLog::LogWarning("audio: no asset to make a sound of");
        return nullptr;
    }
    std::string error;
    auto clip = DecodeSound(asset->bytes(), asset->name(), &error);
    if (!clip) {
        engine::EngineLog::LogWarning("audio: \"" + asset->name() + "\" is not a sound: " + error);
        return nullptr;
    }
    return std::const_pointer_cast<engine::SoundClip>(clip);
}

}  // namespace

void Bind_SoundClip(lua::LuaState& state) {
    lua::Namespace(state, "").Class<engine::SoundClip>("SoundClip").Function("FromAsset", &FromAsset);
}

}  // namespace citadel::audio
