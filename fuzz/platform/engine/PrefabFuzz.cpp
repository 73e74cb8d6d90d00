// Arbitrary bytes as a prefab description: decoding must refuse anything it
// does not understand without crashing or leaving objects behind, and what
// decodes must instantiate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine/ComponentTypes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefab.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        citadel::engine::RegisterEngineComponentTypes();
        return true;
    }();
    (void)registered;
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    if (const auto prefab = citadel::engine::Prefab::Decode(json)) {
        if (!prefab->Instantiate()) __builtin_trap();
    } else if (!citadel::engine::GameObject::AllObjects().empty()) {
        __builtin_trap();
    }
    citadel::engine::ResetEngine();
    return 0;
}
