/*
 * Maps font names to loaded faces and remembers the names that could not be found. Find looks
 * among the faces, then among the remembered failures, and goes to disk through Search for a name
 * in neither. ChainFor builds on Find to give layout its ordered list of faces. Changes made from
 * outside to faces, folders or fallbacks raise the generation.
 */
#include "platform/text/FontLibrary.h"

#include <algorithm>
#include <filesystem>

namespace citadel::text {
namespace {

// Letters are compared by range rather than by locale. "a/b" fails at the slash and "../x" at its
// leading dot, so a name cannot climb out of the folder it is joined to.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ' ';
    });
}

}  // namespace

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

void FontLibrary::Add(std::string name, std::shared_ptr<FontFace> face) {
    if (!face) return;
    _missing.erase(name);
    _faces[std::move(name)] = std::move(face);
    ++_generation;
}

std::shared_ptr<FontFace> FontLibrary::AddFile(std::string name, const std::string& path, int faceIndex,
                                               std::string* error) {
    auto face = FontFace::FromFile(path, faceIndex, error);
    if (face) Add(std::move(name), face);
    return face;
}

void FontLibrary::AddSearchFolder(std::string folder) {
    if (std::find(_folders.begin(), _folders.end(), folder) != _folders.end()) return;
    _folders.push_back(std::move(folder));
    // A name that missed before may be in the new folder, so the failures are forgotten and looked
    // up afresh.
    _missing.clear();
    ++_generation;
}

std::shared_ptr<FontFace> FontLibrary::Find(const std::string& name) {
    auto it = _faces.find(name);
    if (it != _faces.end()) return it->second;
    if (_missing.count(name)) return nullptr;
    return Search(name);
}

std::shared_ptr<FontFace> FontLibrary::Search(const std::string& name) {
    if (!IsPlainName(name)) {
        _missing[name] = "font name " + name + " is not a plain file name";
        return nullptr;
    }
    std::string reason = "no font file " + name + ".ttf, .otf or .ttc in the font folders";
    for (const std::string& folder : _folders) {
        for (const char* extension : {".ttf", ".otf", ".ttc"}) {
            const std::filesystem::path file = std::filesystem::path(folder) / (name + extension);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::string error;
            if (auto face = FontFace::FromFile(file.string(), 0, &error)) {
                _faces[name] = face;
                return face;
            }
            // A file that fails to load does not end the search; if nothing later loads, the last
            // such failure is what LastError reports.
            reason = error;
        }
    }
    _missing[name] = reason;
    return nullptr;
}

std::vector<std::shared_ptr<FontFace>> FontLibrary::ChainFor(const std::string& name) {
    std::vector<std::shared_ptr<FontFace>> chain;
    auto append = [&chain](std::shared_ptr<FontFace> face) {
        // Faces are compared by pointer, so one face registered under two names is listed once.
        if (face && std::find(chain.begin(), chain.end(), face) == chain.end()) chain.push_back(std::move(face));
    };
    if (!name.empty()) append(Find(name));
    // A label whose font is missing still prints, in the default font.
    if (chain.empty()) append(Find(kDefaultFont));
    for (const std::string& fallback : _fallbacks) append(Find(fallback));
    return chain;
}

void FontLibrary::SetFallbacks(std::vector<std::string> names) {
    _fallbacks = std::move(names);
    ++_generation;
}

std::string FontLibrary::LastError(const std::string& name) const {
    auto it = _missing.find(name);
    return it == _missing.end() ? std::string() : it->second;
}

void FontLibrary::Clear() {
    _faces.clear();
    _missing.clear();
    _folders.clear();
    _fallbacks = {kDefaultFallback};
    // Raised, not reset: starting again at 1 could match a value a user of ChainFor still holds.
    ++_generation;
}

}  // namespace citadel::text
