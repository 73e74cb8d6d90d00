/*
 * Turns the codes in a label into sprites in a fixed order: UpdateLabel returns the old sprites,
 * finds the codes, takes symbols from the pool, sets a text with plain placeholders, measures it,
 * places the sprites and only then sets the final text with the placeholders hidden. Codes are
 * found by byte, but placeholders are matched to characters by UTF-16 unit, so the texts are
 * converted in between. The position buffers and the parking object are static and shared between
 * labels.
 */
#include "ui/SymbolLabel.h"

#include <algorithm>
#include <cmath>

#include "core/runtime/ObjectPool.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Utf16.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"

using citadel::engine::GameObject;
using citadel::engine::Handle;
using citadel::engine::Transform;
using citadel::engine::Vector3;
namespace uikit = citadel::uikit;

std::vector<Vector3> SymbolLabel::mTempVerts;
std::vector<int> SymbolLabel::mTempIndices;
Handle<GameObject> SymbolLabel::SymbolInfo::symbolPool;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the parked symbols wait: made on first need under the UI root.
GameObject* SymbolPool() {
    if (GameObject* pool = SymbolLabel::SymbolInfo::symbolPool.Get()) return pool;
    GameObject* pool = GameObject::Create("symbolPool");
    const auto roots = uikit::UIRoot::list();
    if (!roots.empty()) pool->transform()->SetParent(roots.front()->transform(), false);
    pool->transform()->SetLocalPosition({});
    pool->transform()->SetLocalRotation({});
    pool->transform()->SetLocalScale(Vector3::one());
    pool->SetActive(false);
    SymbolLabel::SymbolInfo::symbolPool = pool;
    return pool;
}

// The UTF-16 index of every UTF-8 byte offset up to `end`.
int UnitsBefore(const std::string& text, std::size_t end) {
    return static_cast<int>(citadel::engine::Utf16Length(std::string_view(text).substr(0, end)));
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search goes on after the inserted text, because symbolPlace2 contains symbolPlace
    // itself; starting again at the same spot would never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

void SymbolLabel::SymbolInfo::Clear() {
    if (uikit::UISprite* s = sprite.Get()) s->SetAtlas(nullptr);
    index = 0;
}

std::vector<SymbolLabel::Code> SymbolLabel::FindCodes(const std::string& text) {
    std::vector<Code> codes;
    // Adding to i instead of subtracting from size() keeps texts shorter than four bytes from
    // wrapping around. A match skips all four bytes, so its closing # cannot open another code:
    // #01#02# gives only 01.
    for (std::size_t i = 0; i + 3 < text.size();) {
        if (text[i] == '#' && IsDigit(text[i + 1]) && IsDigit(text[i + 2]) && text[i + 3] == '#') {
            codes.push_back({i, UnitsBefore(text, i), text.substr(i + 1, 2)});
            i += 4;
        } else {
            ++i;
        }
    }
    return codes;
}

void SymbolLabel::Init() {
    if (!label) label = gameObject()->GetComponent<uikit::UILabel>();
    if (const uikit::UILabel* l = label.Get()) depth = l->depth() + 1;
    if (!_namesRead && atlas) {
        symbolNames = atlas->GetListOfSprites();
        _namesRead = true;
    }
    if (!symbolParent) symbolParent = transform();
    // A size of -1 becomes twice the font size, so 20 gives 40. The result is stored, so a later
    // font change does not alter it.
    if (symbolSize == -1 && label) symbolSize = static_cast<int>(std::trunc(static_cast<float>(label->fontSize()) * 2.0f));
}

void SymbolLabel::ReturnSymbols() {
    GameObject* pool = symbols.empty() ? nullptr : SymbolPool();
    for (auto& s : symbols) {
        if (Transform* t = s->trf.Get()) t->SetParent(pool ? pool->transform() : nullptr, false);
        Core::ObjectPool::ReturnInstance(std::move(s));
    }
    symbols.clear();
}

std::unique_ptr<SymbolLabel::SymbolInfo> SymbolLabel::MakeSymbol(const std::string& spriteName) {
    auto info = Core::ObjectPool::GetInstance<SymbolInfo>();
    // A pooled entry can outlive its scene object, so both handles are tested and the sprite is
    // built anew if either is gone.
    if (!info->go || !info->sprite) {
        SymbolPool();
        GameObject* go = GameObject::Create(spriteName);
        info->go = go;
        info->sprite = go->AddComponent<uikit::UISprite>();
        info->trf = go->transform();
    }
    GameObject* go = info->go.Get();
    go->transform()->SetParent(symbolParent.Get(), false);
    go->SetName(spriteName);
    uikit::UISprite* sprite = info->sprite.Get();
    sprite->SetAtlas(atlas);
    sprite->SetSpriteName(spriteName);
    go->transform()->SetLocalScale(Vector3::one());
    int d = depth;
    // Size 0 keeps the atlas picture's own size and goes one depth below the label: for a label at
    // 5, depth is 6 and the symbol gets 4. Other sizes make a square one above, at 6.
    if (symbolSize == 0) {
        if (const auto* data = sprite->GetAtlasSprite()) {
            sprite->SetWidth(data->width);
            sprite->SetHeight(data->height);
        }
        d = depth - 2;
    } else {
        sprite->SetWidth(symbolSize);
        sprite->SetHeight(symbolSize);
    }
    sprite->SetDepth(d);
    sprite->SetEnabled(false);
    return info;
}

bool SymbolLabel::UpdateLabel() {
    // The old symbols go back first, so they also disappear when the new text has no code and the
    // call returns false.
    ReturnSymbols();
    if (!label) label = gameObject()->GetComponent<uikit::UILabel>();
    uikit::UILabel* l = label.Get();
    if (!l) return false;
    const std::string text = l->text();
    const std::vector<Code> codes = FindCodes(text);
    if (codes.empty()) return false;
    symbolPlace2 = "[00000000]" + symbolPlace + "[-]";
    if (!_namesRead) Init();
    Init();

    // One entry per code, in text order: the symbol, or none without a sprite.
    std::vector<SymbolInfo*> byCode;
    for (const Code& code : codes) {
        const bool known = std::find(symbolNames.begin(), symbolNames.end(), code.digits) != symbolNames.end();
        if (!known || !atlas) {
            // The empty entry keeps the count in step, so the symbols after it still match their
            // own placeholders.
            byCode.push_back(nullptr);
            continue;
        }
        auto info = MakeSymbol(code.digits);
        info->index = code.unit;
        byCode.push_back(info.get());
        symbols.push_back(std::move(info));
    }

    std::string given;
    std::size_t from = 0;
    for (const Code& code : codes) {
        given.append(text, from, code.byte - from);
        given += symbolPlace;
        from = code.byte + 4;
    }
    given.append(text, from, std::string::npos);
    l->SetText(given);

    l->GetCharacterPositions(mTempVerts, mTempIndices);
    const std::u16string laid = citadel::engine::Utf8ToUtf16(l->processedText());
    const std::u16string wanted = citadel::engine::Utf8ToUtf16(given);
    // Where wrapping put a line break into the text given.
    std::vector<int> breaks;
    // At a unit that differs, j is where the break fell. If "ab cd" breaks at its space, 2 is
    // recorded and the space passed over; if "abcd" breaks after b, 2 is recorded and j stays on
    // c.
    for (std::size_t i = 0, j = 0; i < laid.size() && j < wanted.size(); ++i) {
        if (laid[i] == wanted[j]) {
            ++j;
            continue;
        }
        breaks.push_back(static_cast<int>(j));
        if (wanted[j] == u' ') ++j;
    }

    const std::u16string place = citadel::engine::Utf8ToUtf16(symbolPlace);
    std::size_t search = 0;
    for (SymbolInfo* info : byCode) {
        // The search moves past each placeholder, so the nth code gets the nth one. This holds
        // only while symbolPlace occurs nowhere else in the text.
        const std::size_t at = place.empty() ? std::u16string::npos : wanted.find(place, search);
        if (at == std::u16string::npos) break;
        search = at + place.size();
        if (!info) continue;
        const int before = static_cast<int>(std::count_if(breaks.begin(), breaks.end(), [at](int b) { return b <= static_cast<int>(at); }));
        const int wantedIndex = static_cast<int>(at) + before + 1;
        // If no index matches, the symbol falls back to the first position.
        const Vector3* pos = mTempVerts.empty() ? nullptr : &mTempVerts.front();
        for (std::size_t k = 0; k < mTempIndices.size() && k < mTempVerts.size(); ++k)
            if (mTempIndices[k] == wantedIndex) {
                pos = &mTempVerts[k];
                break;
            }
        // No laid-out character at all: the symbol stays hidden.
        if (!pos) continue;
        if (Transform* t = info->trf.Get()) t->SetLocalPosition({pos->x + offsetX, pos->y + offsetY, 0.0f});
        if (uikit::UISprite* s = info->sprite.Get()) s->SetEnabled(true);
    }
    mTempVerts.clear();
    mTempIndices.clear();
    // Set last, because the positions read above belong to the text with plain placeholders.
    l->SetText(ReplaceAll(given, symbolPlace, symbolPlace2));
    return true;
}

// A symbolSize worked out from the font is kept. The next update looks the label up again, but the
// atlas must be assigned anew, or codes get placeholders without sprites.
void SymbolLabel::Clear() {
    mTempVerts.clear();
    mTempIndices.clear();
    ReturnSymbols();
    symbolParent = nullptr;
    symbolNames.clear();
    _namesRead = false;
    label = nullptr;
    atlas = nullptr;
}

void SymbolLabel::OnDestroy() { Clear(); }

// The label, parent and symbols are not handed over here, so the copy looks up its own and takes
// no sprite from its source.
std::shared_ptr<citadel::engine::Component> SymbolLabel::CopyForClone() const {
    return CopyAs<SymbolLabel>([this](SymbolLabel& copy) {
        copy.atlas = atlas;
        copy.symbolSize = symbolSize;
        copy.offsetX = offsetX;
        copy.offsetY = offsetY;
        copy.symbolPlace = symbolPlace;
    });
}
