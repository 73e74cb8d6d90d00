// Arbitrary label-table texts and content paths: the JSON reader refuses
// anything that is not an object of objects of strings with an error, never a
// crash, and the language rewrite of a path never fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "localization/LocalizeMgr.h"
#include "platform/engine/ScriptError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const auto table = GameFramework::LocalizeMgr::ReadJson(input);
        for (const auto& [source, row] : table)
            if (row.empty() && source.size() > size) __builtin_trap();
    } catch (const citadel::ScriptError&) {
    }
    const std::string path(input.substr(0, 256));
    (void)GameFramework::LocalizeMgr::TransToCurLocalizePath(path);
    (void)GameFramework::LocalizeMgr::RestoreLF(path);
    (void)GameFramework::LocalizeMgr::RestoreLF2(path);
    (void)GameFramework::LocalizeMgr::ReplaceLF(path);
    return 0;
}
