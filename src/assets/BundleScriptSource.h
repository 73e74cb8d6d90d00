// A bundle record as a script bundle of the Lua file loader. It holds one
// reference on the record for as long as it lives and gives it back through
// the record when it goes (the loader drops it on Dispose), so the bundle is
// unloaded by the bundle manager only, after its grace period, and never
// while anyone else still references it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/BundleManager.h"
#include "platform/lua/LuaFileLoader.h"

namespace GameFramework {

class BundleScriptSource : public citadel::lua::ScriptBundle {
public:
    // Loads `path` synchronously through the bundle manager; nullptr (logged,
    // no reference kept) when it does not load.
    static std::shared_ptr<BundleScriptSource> Load(std::string_view path);

    explicit BundleScriptSource(BundleInfoPtr info);
    ~BundleScriptSource() override;
    BundleScriptSource(const BundleScriptSource&) = delete;
    BundleScriptSource& operator=(const BundleScriptSource&) = delete;

    // The text asset whose name or last segment is `name`; nothing when the
    // bundle is closed or lacks it.
    std::optional<std::string> ReadText(std::string_view name) override;

    const BundleInfoPtr& info() const { return _info; }

private:
    BundleInfoPtr _info;
};

}  // namespace GameFramework
