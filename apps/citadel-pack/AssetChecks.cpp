// What the packer checks before an asset goes into a bundle: a prefab must
// decode with the client's own decoder and component types, so a damaged
// or mistyped one fails the packing instead of the game; an atlas must
// decode with its picture and every sprite inside it; a character model
// must load under the client's model limits.
#include "Command.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/ComponentTypes.h"
#include "platform/engine/Prefab.h"
#include "platform/model/Model.h"
#include "platform/ui/ComponentTypes.h"
#include "platform/ui/UIAtlas.h"

namespace citadel::pack {

void RegisterAssetChecks() {
    engine::RegisterEngineComponentTypes();
    uikit::RegisterUIComponentTypes();
    bundle::RespakBuilder::SetTypeCheck("prefab", [](std::string_view bytes, std::string* error) {
        return engine::Prefab::Decode(bytes, error) != nullptr;
    });
    bundle::RespakBuilder::SetTypeCheck("atlas", [](std::string_view bytes, std::string* error) {
        return uikit::UIAtlas::Decode(bytes, {}, error) != nullptr;
    });
    for (const char* type : {"glb", "gltf"})
        bundle::RespakBuilder::SetTypeCheck(type, [](std::string_view bytes, std::string* error) {
            return model::LoadModel(bytes, "check", error) != nullptr;
        });
}

}  // namespace citadel::pack
