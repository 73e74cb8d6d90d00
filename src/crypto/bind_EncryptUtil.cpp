/*
 * Registers EncryptUtil with Lua under Core.Utilities, so that scripts can call its encoding, MD5
 * and encryption functions. They are bound directly, except GetfileMD5, which goes through a
 * lambda.
 */
#include "crypto/EncryptUtil.h"
#include "crypto/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"

namespace citadel::crypto {

void Bind_EncryptUtil(lua::LuaState& state) {
    using Core::Utilities::EncryptUtil;
    lua::Namespace(state, "Core.Utilities")
        .Class<EncryptUtil>("EncryptUtil")
        .Constructor<>()
        .Function("Encode", &EncryptUtil::Encode)
        .Function("Decode", &EncryptUtil::Decode)
        .Function("HashToMD5Hex", &EncryptUtil::HashToMD5Hex)
        .Function("Md5Sum", &EncryptUtil::Md5Sum)
        .Function("md5", &EncryptUtil::md5)
        .Function("GetfileMD5",
                  [](std::string_view file) {
                      // A script's path passes through engine::ScriptPath with Read access before
                      // EncryptUtil sees it; binding the method directly would drop that step.
                      return EncryptUtil::GetfileMD5(engine::ScriptPath(file, engine::ScriptAccess::Read));
                  })
        .Function("Encrypt", &EncryptUtil::Encrypt)
        .Function("Decipher", &EncryptUtil::Decipher);
}

}  // namespace citadel::crypto
