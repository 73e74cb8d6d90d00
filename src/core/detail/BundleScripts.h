// Script texts read out of an opened ".respak" bundle, by asset name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/bundle/AssetBundle.h"
#include "platform/lua/LuaFileLoader.h"

namespace GameFramework::detail {

class BundleScripts : public citadel::lua::ScriptBundle {
public:
    // Makes every asset resident now, so later requires never wait for I/O.
    explicit BundleScripts(citadel::bundle::AssetBundlePtr bundle) : _bundle(std::move(bundle)) {
        if (_bundle) _bundle->LoadAllAssets();
    }

    // A copy of the bytes of the asset `name` (its full name, or the first
    // whose last segment it is); nothing once the bundle was unloaded.
    std::optional<std::string> ReadText(std::string_view name) override {
        if (!_bundle) return std::nullopt;
        citadel::bundle::AssetPtr asset = _bundle->LoadAsset(name);
        if (!asset || !asset->IsAlive()) return std::nullopt;
        return asset->bytes();
    }

private:
    citadel::bundle::AssetBundlePtr _bundle;
};

}  // namespace GameFramework::detail
