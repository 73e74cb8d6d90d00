// Built-in resources: files in one folder of the application package,
// loaded by a path without extension ("streaming_file",
// "ui/atlas"). The path is untrusted: it is joined through SafeJoin, so it
// never reaches outside the folder.
//
// Loaded assets are cached by path and shared: the cache holds one owner
// until UnloadUnused drops those nobody else holds, or UnloadAll.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Object.h"

namespace citadel::engine {

// The bytes of a resource file. text() is those bytes as they are (UTF-8
// expected; nothing is converted).
class TextAsset final : public Object {
public:
    TextAsset(std::string name, std::string bytes) : Object(std::move(name)), _bytes(std::move(bytes)) {}
    const std::string& text() const { return _bytes; }
    const std::string& bytes() const { return _bytes; }

private:
    std::string _bytes;
};

class Resources {
public:
    // The folder resources are read from: Application::dataFolder() +
    // "/Resources" unless set; an empty folder returns to that default.
    // Setting it forgets the cache.
    static void SetRoot(std::string folder);
    static std::string Root();

    // The resource at `path`: the file root/path.<any extension> (the first
    // in name order when several match), or root/path itself when the path
    // names a file with its extension. nullptr when missing, unreadable or
    // when the path would leave the folder (an error line is logged for the
    // latter).
    static std::shared_ptr<TextAsset> Load(std::string_view path);

    // Drops cached assets that nobody else holds.
    static void UnloadUnused();
    // Forgets every cached asset (holders keep theirs).
    static void UnloadAll();
};

}  // namespace citadel::engine
