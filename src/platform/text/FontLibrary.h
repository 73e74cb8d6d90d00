// The fonts labels name: faces registered under a name, or found on first
// use as "<name>.ttf", "<name>.otf" or "<name>.ttc" in the search folders
// (the client adds its content's fonts folder). A label's font is tried
// first and the fallback faces after it, character by character, so Latin
// fonts show CJK text through a CJK fallback. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"

namespace citadel::text {

class FontLibrary {
public:
    static FontLibrary& Instance();

    // The font of labels that name none, and the fallbacks tried after any
    // label's font.
    static constexpr const char* kDefaultFont = "DejaVuSans";
    static constexpr const char* kDefaultFallback = "wqy-microhei";

    // Registers a face under `name`, replacing one of that name.
    void Add(std::string name, std::shared_ptr<FontFace> face);
    // Loads a file and registers it; nullptr and the reason in `error` on
    // failure (nothing is registered then).
    std::shared_ptr<FontFace> AddFile(std::string name, const std::string& path, int faceIndex, std::string* error);
    void AddSearchFolder(std::string folder);

    // The face registered or found under `name`; nullptr when there is none.
    // Names are plain file stems: one with a path separator or starting with
    // a dot never reaches the file system.
    std::shared_ptr<FontFace> Find(const std::string& name);
    // `name`'s face (the default font for an empty or missing name) then
    // each fallback found, without repeats; missing fonts are left out.
    std::vector<std::shared_ptr<FontFace>> ChainFor(const std::string& name);

    void SetFallbacks(std::vector<std::string> names);
    const std::vector<std::string>& fallbacks() const { return _fallbacks; }

    // The reason the last lookup of `name` in the folders failed, if any.
    std::string LastError(const std::string& name) const;

    // Forgets every face, folder and failure; fallbacks back to the default.
    void Clear();

    // Changes whenever a lookup could answer differently than before (a
    // face, folder or fallback added or changed), so users of ChainFor know
    // when to ask again.
    std::uint64_t generation() const { return _generation; }

private:
    std::shared_ptr<FontFace> Search(const std::string& name);

    std::map<std::string, std::shared_ptr<FontFace>> _faces;
    std::map<std::string, std::string> _missing;
    std::vector<std::string> _folders;
    std::vector<std::string> _fallbacks{kDefaultFallback};
    std::uint64_t _generation = 1;
};

}  // namespace citadel::text
