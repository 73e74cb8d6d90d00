#include "assets/BundleScriptSource.h"

#include "diagnostics/Logger.h"

namespace GameFramework {

std::shared_ptr<BundleScriptSource> BundleScriptSource::Load(std::string_view path) {
    auto info = BundleManager::LoadBundle(path);  // takes one reference
    if (!info->IsLoaded()) {
        info->ReleaseBundle(1, false);
        Logger::LogError("script bundle " + info->path + " did not load");
        return nullptr;
    }
    auto source = std::make_shared<BundleScriptSource>(info);
    info->ReleaseBundle(1, false);  // the source holds its own from here
    return source;
}

BundleScriptSource::BundleScriptSource(BundleInfoPtr info) : _info(std::move(info)) { _info->RetainBundle(1); }

// Through the record, never the bundle itself: the record unloads only when
// no reference is left, and only after its grace period.
BundleScriptSource::~BundleScriptSource() { _info->ReleaseBundle(1, false); }

std::optional<std::string> BundleScriptSource::ReadText(std::string_view name) {
    const auto bundle = _info->GetBundle();
    if (!bundle || !bundle->IsAlive()) return std::nullopt;
    const auto asset = bundle->LoadAsset(name);
    if (!citadel::bundle::Alive(asset)) return std::nullopt;
    return asset->bytes();
}

}  // namespace GameFramework
