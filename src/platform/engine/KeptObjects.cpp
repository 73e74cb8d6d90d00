#include "platform/engine/KeptObjects.h"

#include <algorithm>
#include <vector>

namespace citadel::engine {
namespace {

std::vector<std::shared_ptr<Object>>& Kept() {
    static std::vector<std::shared_ptr<Object>> kept;
    return kept;
}

}  // namespace

void KeptObjects::KeepObject(std::shared_ptr<Object> object) {
    if (object) Kept().push_back(std::move(object));
}

void KeptObjects::Drop(const Object* object) {
    std::erase_if(Kept(), [object](const auto& o) { return o.get() == object; });
}

std::size_t KeptObjects::size() { return Kept().size(); }

void KeptObjects::Clear() {
    // Destroys run after the list is emptied, so a destroy that drops
    // itself finds nothing to erase.
    auto kept = std::move(Kept());
    Kept().clear();
    for (const auto& o : kept) Object::DestroyNow(o.get());
}

}  // namespace citadel::engine
