// `atlas <folder> <out.atlas>`: packs the PNG files of a folder into one
// atlas (docs/atlas-format.md). Each file becomes the sprite named after it
// (without ".png"); an optional "borders.json" in the folder gives sliced
// sprites their borders: {"button": [left, bottom, right, top]}.
#include <algorithm>
#include <array>
#include <map>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "platform/engine/PixelTexture.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"

namespace citadel::pack {

namespace fs = std::filesystem;

namespace {

// Tested against the file size before ReadBytes loads the picture; exactly 64 MiB still passes.
constexpr std::uintmax_t kMaxPictureBytes = 64u * 1024u * 1024u;

// Binary mode keeps the bytes untranslated. A file that cannot be opened comes back as an empty
// string, just like an empty file; ReadBorders then reports it as not a JSON object.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The error code of create_directories is not looked at, because a missing folder makes the open
// fail and the stream then converts to false. A bare file name has no parent path and skips that
// step.
bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Leaves `out` untouched for empty text, so an option that was not given keeps the value already
// in AtlasPackOptions. Otherwise the whole text must parse and lie within min and max, both
// included: for 0 to 64, "64" passes, while "65", "-1" and "12px" are refused, the last because
// parsing stops at the p.
bool ParseWhole(const std::string& text, int min, int max, int& out) {
    if (text.empty()) return true;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// The borders file, when there is one; false (with the reason printed) when
// it is malformed.
bool ReadBorders(const fs::path& folder, std::map<std::string, std::array<int, 4>>& borders) {
    const fs::path file = folder / "borders.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    // With exceptions off, malformed text yields a discarded value, for which is_object() is
    // false, so broken JSON and a JSON array end in the same message.
    const auto j = nlohmann::json::parse(ReadBytes(file), nullptr, false);
    if (!j.is_object()) {
        std::cerr << "citadel-pack: " << file.string() << " is not a JSON object\n";
        return false;
    }
    for (const auto& [name, sides] : j.items()) {
        std::array<int, 4> b{};
        // The array and size tests come first because the loop indexes four elements. Each number
        // is range-checked as 64 bits before it is narrowed to int: [4, 4, 4, 4] passes, while [4,
        // 4, 4], [4, 4, 4.5, 4] and [-1, 4, 4, 4] do not.
        bool ok = sides.is_array() && sides.size() == 4;
        for (std::size_t i = 0; ok && i < 4; ++i) {
            ok = sides[i].is_number_integer() && sides[i].get<std::int64_t>() >= 0 &&
                 sides[i].get<std::int64_t>() <= engine::PixelTexture::kMaxSide;
            if (ok) b[i] = static_cast<int>(sides[i].get<std::int64_t>());
        }
        if (!ok) {
            std::cerr << "citadel-pack: " << file.string() << ": \"" << name
                      << "\" must be [left, bottom, right, top] of whole pixels\n";
            return false;
        }
        borders[name] = b;
    }
    return true;
}

// Writes nothing until packing has succeeded, so a refused option, folder or picture leaves an
// existing atlas as it was.
int RunAtlas(const CommandArgs& args) {
    const fs::path folder = args.Value("folder");
    const fs::path out = args.Value("out");
    uikit::AtlasPackOptions options;
    options.trim = !args.Flag("no-trim");
    if (!ParseWhole(args.Value("padding"), 0, 64, options.padding) ||
        !ParseWhole(args.Value("max-size"), 16, engine::PixelTexture::kMaxSide, options.maxSize)) {
        std::cerr << "citadel-pack: --padding must be 0 to 64 and --max-size 16 to 8192\n";
        return 1;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "citadel-pack: not a folder: " << folder.string() << "\n";
        return 1;
    }
    std::map<std::string, std::array<int, 4>> borders;
    if (!ReadBorders(folder, borders)) return 1;

    // Sorted by file name, so the atlas does not depend on the directory's order.
    std::vector<fs::path> files;
    // Takes the folder's own files, not those of subfolders, and compares the extension exactly:
    // "Icon.PNG" is passed over.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "citadel-pack: no .png files in " << folder.string() << "\n";
        return 1;
    }
    std::vector<uikit::AtlasSource> sources;
    for (const fs::path& file : files) {
        // On an error file_size returns the largest uintmax_t value, so a file whose size cannot
        // be read is refused here too.
        if (fs::file_size(file, ec) > kMaxPictureBytes) {
            std::cerr << "citadel-pack: " << file.string() << " is too large\n";
            return 1;
        }
        std::string error;
        auto picture = engine::PixelTexture::FromPng(ReadBytes(file), &error);
        if (!picture) {
            std::cerr << "citadel-pack: " << file.string() << ": " << error << "\n";
            return 1;
        }
        // stem() drops just the last extension: "icon.big.png" becomes the sprite "icon.big", and
        // borders.json has to use that name. A sprite without an entry keeps zero borders.
        uikit::AtlasSource source{file.stem().string(), std::move(picture), {0, 0, 0, 0}};
        if (const auto it = borders.find(source.name); it != borders.end())
            std::copy(it->second.begin(), it->second.end(), source.border);
        sources.push_back(std::move(source));
    }
    // A border without a picture, such as a misspelt name, stops the run instead of being dropped.
    // This has to come before PackAtlas, which takes the sources by move.
    for (const auto& [name, sides] : borders)
        if (std::none_of(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; })) {
            std::cerr << "citadel-pack: borders.json names \"" << name << "\", which has no picture\n";
            return 1;
        }

    std::string error;
    const auto packed = uikit::PackAtlas(std::move(sources), options, &error);
    if (!packed) {
        std::cerr << "citadel-pack: " << error << "\n";
        return 1;
    }
    const std::string png = packed->picture->ToPng();
    const int w = packed->picture->width(), h = packed->picture->height();
    if (png.empty() || !WriteBytes(out, uikit::UIAtlas::Encode(packed->sprites, w, h, png))) {
        std::cerr << "citadel-pack: cannot write " << out.string() << "\n";
        return 1;
    }
    const std::string preview = args.Value("png");
    // The preview comes second, so when it cannot be written the run exits with 1 and the atlas is
    // already in place.
    if (!preview.empty() && !WriteBytes(preview, png)) {
        std::cerr << "citadel-pack: cannot write " << preview << "\n";
        return 1;
    }
    std::cout << out.stem().string() << ": " << packed->sprites.size() << " sprites in " << w << " x " << h
              << " -> " << out.string() << "\n";
    return 0;
}

}  // namespace

// RunAtlas looks these names up without the leading dashes, so a renamed argument has to change in
// both places. The trailing booleans are `required` and `isFlag`.
CommandDefinition AtlasCommand() {
    return {"atlas",
            "Packs the PNG files of a folder into one .atlas (picture and sprite table)",
            {{"folder", "folder of .png files, and optionally borders.json"},
             {"out", "atlas file to write (name it <Name>.atlas inside a content folder)"},
             {"--padding", "clear pixels between sprites (default 1)", false},
             {"--max-size", "largest side of the atlas picture (default 4096)", false},
             {"--no-trim", "keep the pictures' transparent margins", false, true},
             {"--png", "also write the atlas picture to this PNG file", false}},
            RunAtlas};
}

}  // namespace citadel::pack
