/*
 * Gives scripts the class-wide operations of AvatarModels under a global name, with no constructor
 * bound.
 */
#include "characters/AvatarModels.h"
#include "characters/detail/Bindings.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

void Bind_AvatarModels(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<AvatarModels>("AvatarModels")
        .Function("Instantiate", &AvatarModels::Instantiate)
        .Function("ClipNames", &AvatarModels::ClipNames)
        .Function("WritePicture", &AvatarModels::WritePicture)
        .Function("WritePicture", [](const engine::GameObject* root, const std::string& fileName) {
            // The short form, called with just an object and a file name, passes 512 for both
            // remaining arguments.
            return AvatarModels::WritePicture(root, fileName, 512, 512);
        });
}

}  // namespace citadel::characters::detail
