// Arbitrary bytes unpacked as an archive: never a crash, and whatever the
// entries say, nothing is written outside the scratch target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/archive/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path scratch = fs::temp_directory_path() / ("archive-fuzz-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "target", ec);
    const fs::path input = scratch / "input";
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        citadel::archive::ExtractAll(input.string(), (scratch / "target").string());
    } catch (const citadel::archive::ArchiveError&) {
        // refused or damaged: expected for most inputs
    }
    for (const auto& item : fs::directory_iterator(scratch)) {
        const auto name = item.path().filename().string();
        if (name != "input" && name != "target") std::abort();
    }
    fs::remove_all(scratch, ec);
    return 0;
}
