// Arbitrary bytes as a ".respak" file: opening must refuse anything damaged
// without crashing, and whatever opens must answer every lookup within its
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/Respak.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)citadel::bundle::ParseRespak(bytes);
    auto bundle = citadel::bundle::AssetBundle::LoadFromMemory(bytes);
    if (!bundle) return 0;
    for (const auto& name : bundle->GetAllAssetNames()) {
        const auto asset = bundle->LoadAsset(name);
        if (asset && asset->bytes().size() > size) __builtin_trap();
        (void)bundle->GetAssetType(name);
    }
    (void)bundle->LoadAsset("main");
    bundle->Unload(false);
    return 0;
}
