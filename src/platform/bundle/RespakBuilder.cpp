/*
 * Collects assets in a map keyed by lower-cased name and serialises them as one bundle image. Add
 * is the only way into the map: AddFolder walks a directory and passes its files through it, so
 * the same limits and type checks apply. Build lays out index and data by walking that map twice,
 * and WriteFile puts the image on disk. Type checks are shared between builders and run only
 * inside Add, so they must be registered before the assets arrive.
 */
#include "platform/bundle/RespakBuilder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/bundle/Respak.h"
#include "platform/engine/SafePath.h"

namespace citadel::bundle {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Writes the low `width` bytes, least significant first, whatever the host's byte order: 0x1234 at
// width 2 becomes 34 12. Higher bytes are dropped silently, so the caller must know that the value
// fits.
void PutUint(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A function-local static is built on first use, so a check can be registered even during static
// initialisation.
std::map<std::string, RespakBuilder::Check, std::less<>>& TypeChecks() {
    static std::map<std::string, RespakBuilder::Check, std::less<>> checks;
    return checks;
}

}  // namespace

RespakBuilder::RespakBuilder(std::string bundleName) : _bundleName(Lower(bundleName)) {}

bool RespakBuilder::HasValidName() const { return _bundleName.empty() || IsValidAssetName(_bundleName); }

void RespakBuilder::SetTypeCheck(std::string type, Check check) {
    if (check)
        TypeChecks()[Lower(type)] = std::move(check);
    else
        TypeChecks().erase(Lower(type));
}

bool RespakBuilder::Add(std::string_view name, std::string_view type, std::string bytes, std::string* error) {
    auto key = Lower(name);
    auto lowerType = Lower(type);
    // These limits also keep the index fields from overflowing: a name of at most 1024 bytes fits
    // its 2-byte length, a type of at most 64 its 1-byte length.
    if (!IsValidAssetName(key) || lowerType.size() > kMaxTypeLength || _assets.size() >= kMaxAssets)
        return SetError(error, "not a valid asset: " + std::string(name) + "." + std::string(type));
    // Runs before the map is touched, so refused bytes leave an earlier asset of the same name in
    // place.
    if (const auto check = TypeChecks().find(lowerType); check != TypeChecks().end()) {
        std::string why;
        if (!check->second(bytes, &why)) return SetError(error, "not a valid " + lowerType + ": " + why);
    }
    _assets[std::move(key)] = Pending{std::move(lowerType), std::move(bytes)};
    return true;
}

bool RespakBuilder::AddFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto fileName = it->path().filename().string();
        if (!fileName.empty() && fileName[0] == '.') {
            // Skipping the entry alone would still descend into a dot-folder and pack its
            // contents.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // A link may name anything on the machine; only links within the
        // folder are packed.
        if (it->is_symlink(ec) && !engine::ResolvesUnder(folder, it->path().string()))
            return SetError(error, "link leads out of " + folder + ": " + it->path().string());
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec) return SetError(error, "cannot list " + folder + ": " + ec.message());
    // Directory order is unspecified; sorting makes the file that an error names the same on each
    // run.
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        auto relative = file.lexically_relative(folder);
        auto type = relative.extension().string();
        if (!type.empty()) type.erase(0, 1);
        // Only the last extension is split off: "UI/Main.tar.gz" gives the name "ui/main.tar" and
        // the type "gz".
        const auto name = Lower(relative.replace_extension().generic_string());
        // Add would quietly replace the asset. This also catches a clash with assets added before
        // this call.
        if (_assets.count(name)) return SetError(error, "two files make the asset " + name);
        std::string bytes;
        if (!ReadWhole(file, bytes)) return SetError(error, "cannot read " + file.string());
        std::string why;
        if (!Add(name, type, std::move(bytes), &why)) return SetError(error, file.string() + ": " + why);
    }
    return true;
}

std::string RespakBuilder::Build() const {
    std::string index;
    PutUint(index, _bundleName.size(), 2);
    index += _bundleName;
    std::uint64_t offset = 0;
    for (const auto& [name, asset] : _assets) {
        PutUint(index, name.size(), 2);
        index += name;
        PutUint(index, asset.type.size(), 1);
        index += asset.type;
        // Offsets count from the start of the data, not of the file: assets of 3 and 5 bytes get
        // offsets 0 and 3, and the running sum ends at 8, the data size written to the header.
        PutUint(index, offset, 8);
        PutUint(index, asset.bytes.size(), 8);
        PutUint(index, Crc32(asset.bytes), 4);
        offset += asset.bytes.size();
    }

    std::string file(kRespakMagic);
    PutUint(file, kRespakVersion, 4);
    PutUint(file, _assets.size(), 4);
    PutUint(file, index.size(), 4);
    PutUint(file, Crc32(index), 4);
    PutUint(file, offset, 8);
    PutUint(file, 0, 4);
    // The CRC is computed before its own 4 bytes are appended, so it covers the first 36 bytes of
    // the 40-byte header. It has to stay the last header field written.
    PutUint(file, Crc32(file), 4);
    file.reserve(file.size() + index.size() + offset);
    file += index;
    // Same map, same order as the index loop, which is what makes the offsets recorded there
    // correct.
    for (const auto& entry : _assets) file += entry.second.bytes;
    return file;
}

bool RespakBuilder::WriteFile(const std::string& path) const {
    if (!HasValidName()) return false;
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Being in the target's own folder keeps the rename within one file system.
    const fs::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const auto bytes = Build();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream state also reflects a failed open or write, so this one test covers all
        // three. The file is closed first because some platforms refuse to remove an open one.
        if (!out.flush()) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (!ec) return true;
    fs::remove(temp, ec);
    return false;
}

}  // namespace citadel::bundle
