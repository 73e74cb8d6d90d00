#include "platform/bundle/Asset.h"

namespace citadel::bundle {

std::string_view Asset::baseName() const {
    const std::string_view name(_name);
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

void Asset::Destroy() {
    _alive = false;
    std::string().swap(_bytes);
}

}  // namespace citadel::bundle
