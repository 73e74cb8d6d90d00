// The fonts the demo content ships, read from where their Debian packages
// (fonts-dejavu-core, fonts-wqy-microhei) install them. Tests that lay out
// text skip when they are missing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"

namespace citadel::text::testing {

inline const char* kLatinFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kCjkFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline bool FontsInstalled() {
    return std::filesystem::exists(kLatinFontPath) && std::filesystem::exists(kCjkFontPath);
}

// DejaVu Sans, then WenQuanYi Micro Hei; loaded once per test program.
inline const std::vector<std::shared_ptr<FontFace>>& LatinThenCjk() {
    static const std::vector<std::shared_ptr<FontFace>> fonts = [] {
        std::vector<std::shared_ptr<FontFace>> loaded;
        if (!FontsInstalled()) return loaded;
        std::string error;
        loaded.push_back(FontFace::FromFile(kLatinFontPath, 0, &error));
        loaded.push_back(FontFace::FromFile(kCjkFontPath, 0, &error));
        return loaded;
    }();
    return fonts;
}

}  // namespace citadel::text::testing

#define CITADEL_REQUIRE_FONTS()                                                              \
    do {                                                                                     \
        if (!::citadel::text::testing::FontsInstalled())                                     \
            GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are not installed";    \
    } while (0)
