/*
 * Turns outside names into paths by text alone, and separately checks where a path really leads on
 * disk. SafeJoin relies on NormalizeRelative for every refusal and only adds the root;
 * ResolvesUnder resolves links first and then leaves the comparison to IsUnder. Refusals come back
 * as nullopt or false, without exceptions of their own.
 */
#include "platform/engine/SafePath.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace citadel::engine {

std::optional<std::string> NormalizeRelative(std::string_view path, Backslash backslash) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\0') return std::nullopt;
        if (c == '\\') {
            if (backslash == Backslash::Refuse) return std::nullopt;
            c = '/';
        }
    }
    // Tested after backslashes were turned into '/', so with Separator a leading '\' is refused as
    // absolute too.
    if (!text.empty() && text.front() == '/') return std::nullopt;
    // "C:" or "C:/...": a drive letter makes the name absolute on Windows.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        return std::nullopt;

    std::string out;
    std::size_t start = 0;
    // "a/./b//" yields the segments "a", ".", "b", "" and "", which leaves "a/b".
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view segment(text.data() + start, end - start);
        if (segment == "..") return std::nullopt;
        if (!segment.empty() && segment != ".") {
            if (!out.empty()) out.push_back('/');
            out.append(segment);
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> SafeJoin(std::string_view root, std::string_view relative, Backslash backslash) {
    auto normal = NormalizeRelative(relative, backslash);
    if (!normal || normal->empty()) return std::nullopt;
    std::string joined(root);
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    // A root of "/" keeps its slash, giving "/a" and not "//a"; an empty root adds nothing.
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    joined += *normal;
    return joined;
}

bool IsUnder(std::string_view root, std::string_view path) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (path.size() < root.size() || path.substr(0, root.size()) != root) return false;
    if (path.size() == root.size()) return true;
    // With root "/" and path "/a" the next character is 'a', so the root's own slash has to count
    // as the boundary.
    return root.back() == '/' || path[root.size()] == '/';
}

bool ResolvesUnder(const std::string& root, const std::string& path) {
    std::error_code ec;
    const auto resolvedRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const auto resolvedPath = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    return IsUnder(resolvedRoot.generic_string(), resolvedPath.generic_string());
}

}  // namespace citadel::engine
