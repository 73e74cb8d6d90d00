// Inline symbols (emoticons) in a label's text. Two-digit codes written
// "#" + two digits + "#" (#07#) become an invisible placeholder in the
// text, so that the text flows around them, and a sprite of the atlas named
// after the digits is placed over each placeholder after the label wrapped
// its text. Codes without a sprite keep their placeholder and get no
// sprite; each sprite goes over the placeholder of its own code. Sprites
// are pooled across labels (parked inactive under "symbolPool" beneath the
// UI root). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/IClear.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::uikit {
class UIAtlas;
class UILabel;
class UISprite;
}  // namespace citadel::uikit

class SymbolLabel : public citadel::engine::Component {
public:
    struct SymbolInfo : IClear {
        citadel::engine::Handle<citadel::engine::GameObject> go;
        citadel::engine::Handle<citadel::uikit::UISprite> sprite;
        citadel::engine::Handle<citadel::engine::Transform> trf;
        int index = 0;
        // Keeps the object for reuse; forgets the code and the atlas.
        void Clear() override;
        static citadel::engine::Handle<citadel::engine::GameObject> symbolPool;
    };

    static constexpr const char* patternFlg = "#";
    static constexpr const char* pattern = "(#\\d{2}#)";
    static std::vector<citadel::engine::Vector3> mTempVerts;
    static std::vector<int> mTempIndices;

    citadel::engine::Handle<citadel::uikit::UILabel> label;
    std::shared_ptr<citadel::uikit::UIAtlas> atlas;
    int symbolSize = -1;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    citadel::engine::Handle<citadel::engine::Transform> symbolParent;
    std::string symbolPlace = "#00#";
    std::vector<std::string> symbolNames;
    std::vector<std::unique_ptr<SymbolInfo>> symbols;
    int depth = 0;
    std::string symbolPlace2;

    // Lays out the symbols of the label's text; false (nothing changed)
    // when the text holds no code.
    bool UpdateLabel();
    void Clear();

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void OnDestroy() override;

private:
    struct Code {
        std::size_t byte;   // where it starts in the UTF-8 text
        int unit;           // its index in UTF-16 units
        std::string digits;
    };

    void Init();
    void ReturnSymbols();
    std::unique_ptr<SymbolInfo> MakeSymbol(const std::string& spriteName);
    static std::vector<Code> FindCodes(const std::string& text);
    bool _namesRead = false;
};
