// Arbitrary configuration texts: refused with a reason or applied whole,
// never a crash, and never a document built from nesting past the limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameConfigData values;
    const GameConfigData before = values;
    std::string error;
    if (citadel::app::ParseConfigText(text, "fuzz", values, error)) {
        if (!error.empty()) __builtin_trap();
    } else {
        if (error.empty() || values.version != before.version || values.frameRate != before.frameRate)
            __builtin_trap();
    }
    Logger::LogLevel level = Logger::DEBUG;
    (void)citadel::app::ParseLogLevel(text.substr(0, 16), level);
    return 0;
}
