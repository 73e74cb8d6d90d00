/*
 * Reads and writes the atlas byte format and answers lookups on the decoded result. Decode checks
 * the header, then the table, then the picture, then each sprite against that picture, and builds
 * an atlas only when all of them pass; Encode writes the same layout through TableJson. A named
 * atlas is entered in a process-wide table of weak pointers, which Find consults before it turns
 * to the resolver. The constructor sorts the sprites by name, and GetSprite's binary search
 * depends on that order.
 */
#include "platform/ui/UIAtlas.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/Material.h"
#include "platform/engine/PixelTexture.h"

namespace citadel::uikit {
namespace {

using engine::PixelTexture;

// 8 bytes of magic and 4 of length; the JSON table starts at byte 12 and the PNG follows it
// directly.
constexpr std::size_t kHeaderSize = 12;  // magic, then the table's length
constexpr std::size_t kMaxTableBytes = 16u * 1024u * 1024u;

// Weak pointers keep the table from holding atlases alive. std::less<> lets Find search with a
// string_view without building a string.
std::map<std::string, std::weak_ptr<UIAtlas>, std::less<>>& Named() {
    static std::map<std::string, std::weak_ptr<UIAtlas>, std::less<>> atlases;
    return atlases;
}

UIAtlas::Resolver& TheResolver() {
    static UIAtlas::Resolver resolver;
    return resolver;
}

std::shared_ptr<UIAtlas> Refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
}

// Returns false for a bad value or a missing required one; a missing optional one passes and
// leaves out as it was. The value is range-checked as 64 bits before it is narrowed to int. An
// unsigned number too large for int64 turns negative in the conversion and is refused too.
bool ReadInt(const nlohmann::json& s, const char* key, int& out, bool required) {
    const auto it = s.find(key);
    if (it == s.end()) return !required;
    if (!it->is_number_integer()) return false;
    const auto v = it->get<std::int64_t>();
    if (v < 0 || v > PixelTexture::kMaxSide) return false;
    out = static_cast<int>(v);
    return true;
}

// [left, bottom, right, top] of small non-negative whole numbers.
bool ReadSides(const nlohmann::json& s, const char* key, int* l, int* b, int* r, int* t) {
    // Without the key the sides keep their defaults of 0, which matches TableJson leaving out
    // sides that are all zero.
    const auto it = s.find(key);
    if (it == s.end()) return true;
    if (!it->is_array() || it->size() != 4) return false;
    int* out[4] = {l, b, r, t};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& v = (*it)[i];
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > PixelTexture::kMaxSide)
            return false;
        *out[i] = static_cast<int>(v.get<std::int64_t>());
    }
    return true;
}

bool ReadSprite(const nlohmann::json& s, UISpriteData& out) {
    if (!s.is_object()) return false;
    const auto name = s.find("name");
    if (name == s.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return false;
    out.name = name->get<std::string>();
    return ReadInt(s, "x", out.x, true) && ReadInt(s, "y", out.y, true) && ReadInt(s, "w", out.width, true) &&
           ReadInt(s, "h", out.height, true) &&
           ReadSides(s, "border", &out.borderLeft, &out.borderBottom, &out.borderRight, &out.borderTop) &&
           ReadSides(s, "padding", &out.paddingLeft, &out.paddingBottom, &out.paddingRight, &out.paddingTop);
}

// Relies on ReadSprite having refused negative numbers, since only the far edges are compared.
// Opposite borders may meet but not overlap: a sprite 10 wide can have 5 and 5, not 6 and 5.
// Padding is not compared because it describes margin that is no longer in the picture.
bool FitsIn(const UISpriteData& s, int width, int height) {
    return s.x + s.width <= width && s.y + s.height <= height && s.borderLeft + s.borderRight <= s.width &&
           s.borderBottom + s.borderTop <= s.height;
}

// Little-endian: the bytes 2C 01 00 00 give 300. The cast to unsigned char stops bytes from 0x80
// up from being sign-extended into the higher bits. The caller makes sure that four bytes exist at
// `at`.
std::uint32_t ReadU32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

UIAtlas::UIAtlas(std::string name, std::shared_ptr<engine::PixelTexture> texture, std::vector<UISpriteData> sprites)
    : _name(std::move(name)), _texture(std::move(texture)), _sprites(std::move(sprites)) {
    // A stable sort keeps sprites of equal name in the order given, so GetSprite finds the first
    // of them.
    std::stable_sort(_sprites.begin(), _sprites.end(),
                     [](const UISpriteData& a, const UISpriteData& b) { return a.name < b.name; });
    _material = std::make_shared<engine::Material>("UI/Atlas", _name);
    _material->SetTexture("_MainTex", _texture);
}

UIAtlas::~UIAtlas() = default;

std::shared_ptr<UIAtlas> UIAtlas::Decode(std::string_view bytes, std::string name, std::string* error) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic)
        return Refuse(error, "not an atlas (bad header)");
    const std::size_t tableSize = ReadU32(bytes, kMagic.size());
    // The subtraction cannot wrap, because the header check above ensured at least kHeaderSize
    // bytes. The table is also capped before any of it is parsed.
    if (tableSize > kMaxTableBytes || tableSize > bytes.size() - kHeaderSize)
        return Refuse(error, "the sprite table runs past the end");
    // With exceptions off, broken JSON comes back as a discarded value, which is not an object and
    // so fails the next check.
    const auto table = nlohmann::json::parse(bytes.substr(kHeaderSize, tableSize), nullptr, false);
    if (!table.is_object()) return Refuse(error, "the sprite table is not a JSON object");
    const auto sprites = table.find("sprites");
    if (sprites == table.end() || !sprites->is_array() || sprites->size() > kMaxSprites)
        return Refuse(error, "the sprite table has no \"sprites\" array (or too many)");

    std::string pngError;
    auto texture = PixelTexture::FromPng(bytes.substr(kHeaderSize + tableSize), &pngError, name);
    if (!texture) return Refuse(error, "the atlas picture does not decode: " + pngError);

    std::vector<UISpriteData> list;
    list.reserve(sprites->size());
    for (const auto& s : *sprites) {
        UISpriteData d;
        // list.size() is the zero-based index of the sprite being read, since each accepted one
        // has been appended.
        if (!ReadSprite(s, d)) return Refuse(error, "sprite " + std::to_string(list.size()) + " is malformed");
        if (!FitsIn(d, texture->width(), texture->height()))
            return Refuse(error, "sprite \"" + d.name + "\" lies outside the picture");
        list.push_back(std::move(d));
    }
    auto atlas = std::make_shared<UIAtlas>(name, std::move(texture), std::move(list));
    // Registered only after everything passed, so a failed decode leaves an earlier atlas of that
    // name in place. A successful one takes over the name, while holders of the earlier atlas keep
    // theirs.
    if (!name.empty()) Named()[name] = atlas;
    return atlas;
}

std::string UIAtlas::TableJson(const std::vector<UISpriteData>& sprites, int width, int height) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : sprites) {
        nlohmann::json j{{"name", s.name}, {"x", s.x}, {"y", s.y}, {"w", s.width}, {"h", s.height}};
        if (s.hasBorder()) j["border"] = {s.borderLeft, s.borderBottom, s.borderRight, s.borderTop};
        if (s.paddingLeft || s.paddingBottom || s.paddingRight || s.paddingTop)
            j["padding"] = {s.paddingLeft, s.paddingBottom, s.paddingRight, s.paddingTop};
        list.push_back(std::move(j));
    }
    return nlohmann::json{{"atlas", 1}, {"width", width}, {"height", height}, {"sprites", std::move(list)}}.dump(1);
}

std::string UIAtlas::Encode(const std::vector<UISpriteData>& sprites, int width, int height, std::string_view png) {
    const std::string table = TableJson(sprites, width, height);
    std::string out(kMagic);
    const auto n = static_cast<std::uint32_t>(table.size());
    // Lowest byte first, the order ReadU32 expects.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFFu));
    out += table;
    out.append(png);
    return out;
}

std::shared_ptr<UIAtlas> UIAtlas::Find(std::string_view name) {
    auto& named = Named();
    if (const auto it = named.find(name); it != named.end()) {
        if (auto atlas = it->second.lock()) return atlas;
        // The last holder has let go, so the stale entry is dropped here, before the resolver runs
        // and possibly decodes a new atlas under the same name. Find itself does not register what
        // the resolver returns.
        named.erase(it);
    }
    // A copy: the resolver may replace itself.
    const Resolver resolver = TheResolver();
    return resolver ? resolver(name) : nullptr;
}

void UIAtlas::SetResolver(Resolver resolver) { TheResolver() = std::move(resolver); }

// The pointer refers into the atlas's own list, so it is valid only while the atlas lives.
const UISpriteData* UIAtlas::GetSprite(std::string_view name) const {
    const auto it = std::lower_bound(_sprites.begin(), _sprites.end(), name,
                                     [](const UISpriteData& s, std::string_view n) { return s.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different name
    // or the end.
    return it != _sprites.end() && it->name == name ? &*it : nullptr;
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
    std::vector<std::string> names;
    names.reserve(_sprites.size());
    for (const auto& s : _sprites) names.push_back(s.name);
    return names;
}

engine::Rect UIAtlas::UVOf(const UISpriteData& s) const {
    const float w = static_cast<float>(_texture->width());
    const float h = static_cast<float>(_texture->height());
    // Flips from rows counted downwards to v counted upwards, using the sprite's bottom edge. In a
    // picture 100 high, y 10 and height 20 put that edge at row 30, so v is 0.7 and the height
    // 0.2.
    return {static_cast<float>(s.x) / w, 1.0f - static_cast<float>(s.y + s.height) / h,
            static_cast<float>(s.width) / w, static_cast<float>(s.height) / h};
}

}  // namespace citadel::uikit
