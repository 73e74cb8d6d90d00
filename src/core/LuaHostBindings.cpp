// The script bindings the client is built with: one line per framework
// folder, each adding its bind_<Class> functions (see docs/lua-binding.md).
// The list is run on every new Lua state in the order added, so a folder
// whose classes derive from another folder's comes after it.
#include "assets/ScriptBindings.h"
#include "battlemap/ScriptBindings.h"
#include "characters/ScriptBindings.h"
#include "core/LuaHost.h"
#include "core/ScriptBindings.h"
#include "crypto/ScriptBindings.h"
#include "download/ScriptBindings.h"
#include "effects/ScriptBindings.h"
#include "localization/ScriptBindings.h"
#include "net/ScriptBindings.h"
#include "platform/audio/bindings/ScriptBindings.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/tween/bindings/ScriptBindings.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "ui/ScriptBindings.h"
#include "util/ScriptBindings.h"
#include "util/file/ScriptBindings.h"
#include "voice/ScriptBindings.h"

namespace GameFramework {

void RegisterScriptBindings() {
    citadel::engine::RegisterEngineBindings();
    citadel::audio::RegisterAudioBindings();
    citadel::tween::RegisterTweenBindings();
    citadel::uikit::RegisterUIBindings();
    citadel::core::RegisterCoreBindings();
    citadel::util::RegisterFileToolBindings();
    citadel::util::RegisterUtilBindings();
    citadel::crypto::RegisterCryptoBindings();
    citadel::assets::RegisterAssetsBindings();
    citadel::localization::RegisterLocalizationBindings();
    Core::Common::RegisterUIFrameworkBindings();
    citadel::effects::RegisterEffectsBindings();
    RegisterDownloadBindings();
    RegisterBattlemapBindings();
    GameFramework::Net::RegisterNetBindings();
    citadel::voice::RegisterVoiceBindings();
    citadel::characters::RegisterCharactersBindings();
}

}  // namespace GameFramework
