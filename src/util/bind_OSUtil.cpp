/*
 * Exposes OSUtil's file operations and ClearMemory to scripts under Core.Utilities. Results pass
 * through as they are, so a script has to check for a false write or an absent text itself.
 */
#include "platform/lua/LuaBind.h"
#include "util/OSUtil.h"
#include "util/detail/Bindings.h"

namespace citadel::util {

// EncryptKey is a deployment secret and stays out of the scripts' reach.
void Bind_OSUtil(lua::LuaState& state) {
    using namespace citadel::lua;
    using Core::Utilities::OSUtil;
    Namespace(state, "Core.Utilities")
        .Class<OSUtil>("OSUtil")
        .Constructor<>()
        .Function("WriteCachFile", &OSUtil::WriteCachFile)
        .Function("WriteCachFile", [](const std::string& name, const std::string& content) {
            // Leaving out the flag means `encrypt` is false, so the content is stored as plain
            // text. A file written with encryption must also be read with the flag, or the script
            // gets the cipher text.
            return OSUtil::WriteCachFile(name, content);
        })
        .Function("WriteDataFile", &OSUtil::WriteDataFile)
        .Function("WriteDataFile", [](const std::string& name, const std::string& content) {
            return OSUtil::WriteDataFile(name, content);
        })
        .Function("ReadCachFile", &OSUtil::ReadCachFile)
        .Function("ReadCachFile", [](const std::string& name) { return OSUtil::ReadCachFile(name); })
        .Function("ReadDataFile", &OSUtil::ReadDataFile)
        .Function("ReadDataFile", [](const std::string& name) { return OSUtil::ReadDataFile(name); })
        .Function("DelCachFile", &OSUtil::DelCachFile)
        .Function("DelDataFile", &OSUtil::DelDataFile)
        .Function("ClearMemory", &OSUtil::ClearMemory);
}

}  // namespace citadel::util
