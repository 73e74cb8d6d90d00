// Writes ".respak" files: collect named, typed assets in memory, then write
// them out sorted by name with their CRCs. Used by the packaging tool and by
// tests that need real bundles.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace citadel::bundle {

class RespakBuilder {
public:
    // `bundleName` is the engine name of the bundle ("lua/launch"); its last
    // segment names the bundle's main asset. Lower-cased.
    explicit RespakBuilder(std::string bundleName = {});

    // Whether readers accept the bundle name (empty, or a valid asset name);
    // a builder whose name they would refuse writes no file.
    bool HasValidName() const;

    // Adds (or replaces) one asset. The name is lower-cased; false, with
    // nothing added (and `error` set), when it is not a valid asset name,
    // its type is not, or its type's check refuses the bytes.
    bool Add(std::string_view name, std::string_view type, std::string bytes, std::string* error = nullptr);

    // Adds every regular file under `folder`, recursively: the asset name is
    // the file's path relative to `folder` without its extension, lower-cased;
    // the type is the extension without '.', lower-cased. Files whose names
    // start with '.' are skipped. False, with `error` set, on an unreadable
    // file, a link that leads out of `folder`, or when two files map to one
    // name ("a.lua" and "a.txt").
    bool AddFolder(const std::string& folder, std::string* error = nullptr);

    std::size_t size() const { return _assets.size(); }

    // Checks the bytes of every asset of `type` added from then on, by any
    // builder: an asset failing its check is refused with the check's
    // message (the packaging tool refuses damaged prefabs this way). An
    // empty check removes it. Process-wide, main thread.
    using Check = std::function<bool(std::string_view bytes, std::string* error)>;
    static void SetTypeCheck(std::string type, Check check);

    // The complete file content.
    std::string Build() const;

    // Writes the file through a temporary beside `path`, then renames it into
    // place; false on any I/O failure or an invalid name (no partial file is
    // left).
    bool WriteFile(const std::string& path) const;

private:
    struct Pending {
        std::string type;
        std::string bytes;
    };

    std::string _bundleName;
    std::map<std::string, Pending> _assets;  // sorted by name, as the index must be
};

}  // namespace citadel::bundle
