// A label widget: text laid out from real fonts (platform/text) inside the
// widget's rectangle, drawn as glyph runs.
//
// Layout happens when something reads its results (processed text, printed
// size, character positions, the glyphs) or when the panel fills the label,
// and only when the text, a setting, the widget's size or pivot, a font or
// the toolkit's line-break switches changed since the last one. In the two
// resizing overflow modes the layout sets the widget's size.
//
// Coordinates. Layout works in the text region (top-left origin, y up);
// alignmentOffset() is the region's top-left corner in the label's local
// units, so local = region + alignmentOffset(). GetCharacterPositions gives
// local positions with the offset applied.
//
// Fonts. fontName() names a face of text::FontLibrary (default DejaVuSans),
// which the library finds in the content's "fonts" folder; characters the
// face lacks come from the library's fallbacks (a CJK face). SetFontFace
// gives a face directly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Vector.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

class UILabel : public UIWidget {
public:
    using Overflow = text::Overflow;
    using Alignment = text::Alignment;
    enum class Effect { None, Shadow, Outline };

    // The toolkit's line-break switches, read by every label at its next
    // layout (see platform/text/TextLayout.h for what each does).
    static bool breakAtSpaces;
    static bool reduceLastWidth;
    static bool easternLineBreaking;
    static text::LineBreakRules lineBreakRules();

    const std::string& text() const { return _text; }
    void SetText(std::string text);

    // The named face; empty for the library's default.
    const std::string& fontName() const { return _fontName; }
    void SetFontName(std::string name);
    // A face given directly wins over the name; nullptr returns to the name.
    const std::shared_ptr<text::FontFace>& fontFace() const { return _fontFace; }
    void SetFontFace(std::shared_ptr<text::FontFace> face);

    // 16 until set; at least 1.
    int fontSize() const { return _fontSize; }
    void SetFontSize(int size);
    // ShrinkContent until set.
    Overflow overflowMethod() const { return _overflow; }
    void SetOverflowMethod(Overflow overflow);
    // Automatic until set (follows the pivot).
    Alignment alignment() const { return _alignment; }
    void SetAlignment(Alignment alignment);
    int spacingX() const { return _spacingX; }
    void SetSpacingX(int spacing);
    int spacingY() const { return _spacingY; }
    void SetSpacingY(int spacing);
    // 0: no limit. Negative values are taken as 0.
    int maxLineCount() const { return _maxLineCount; }
    void SetMaxLineCount(int lines);
    // Whether colour and style markup is read (true until set).
    bool supportEncoding() const { return _supportEncoding; }
    void SetSupportEncoding(bool on);

    Effect effectStyle() const { return _effect; }
    void SetEffectStyle(Effect effect);
    // Black until set.
    engine::Color effectColor() const { return _effectColor; }
    void SetEffectColor(engine::Color color);
    // (1, 1) until set: the shadow's offset down and to the right, the
    // outline's thickness.
    engine::Vector2 effectDistance() const { return _effectDistance; }
    void SetEffectDistance(engine::Vector2 distance);

    // Set by whoever replaced the authored text for good (localization), so
    // that it is not replaced again; labels themselves never read it.
    bool textOverwritten() const { return _textOverwritten; }
    void SetTextOverwritten(bool overwritten) { _textOverwritten = overwritten; }

    // Lays out now if anything changed since the last layout.
    void Relayout();
    // The last layout, brought up to date.
    const text::TextLayout& layout();
    // The text that fits (see text::TextLayout::processedText).
    const std::string& processedText();
    engine::Vector2 printedSize();
    // The font size after shrinking.
    int finalFontSize();
    engine::Vector2 alignmentOffset();
    // The printed characters in region coordinates.
    const std::vector<text::CharacterPosition>& characterPositions();
    // One local position per printed character (its cell's left edge at
    // the middle of its line, alignment offset applied) and its index in
    // processedText (UTF-16 units). Both lists are replaced.
    void GetCharacterPositions(std::vector<engine::Vector3>& positions, std::vector<int>& indices);
    // The faces the last layout used; GlyphQuad::font indexes it.
    const std::vector<std::shared_ptr<text::FontFace>>& fonts();

    // Takes the printed size (rounded up) in the resizing modes.
    void MakePixelPerfect() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnFill(UIGeometry& geometry) override;
    // Lays out before the panel's rebuild, so that the resizing modes set
    // the size the panel then sees.
    void Update() override;

private:
    void Changed();
    // Sets a setting that the layout depends on.
    template <class T>
    void Assign(T& field, T value);
    bool LayoutIsCurrent() const;
    text::LayoutRequest MakeRequest();
    void FillRuns(UIGeometry& geometry, engine::Vector2 shift, const engine::Color* tint);
    void FillLines(UIGeometry& geometry, const text::GlyphQuad& glyph, float ox, float baseline, engine::Color c);

    std::string _text;
    std::string _fontName;
    std::shared_ptr<text::FontFace> _fontFace;
    int _fontSize = 16;
    Overflow _overflow = Overflow::ShrinkContent;
    Alignment _alignment = Alignment::Automatic;
    int _spacingX = 0;
    int _spacingY = 0;
    int _maxLineCount = 0;
    bool _supportEncoding = true;
    Effect _effect = Effect::None;
    engine::Color _effectColor = engine::Color::black();
    engine::Vector2 _effectDistance{1, 1};
    bool _textOverwritten = false;

    // What the last layout was made from.
    bool _dirty = true;
    text::LayoutRequest _laidOut;
    std::vector<std::shared_ptr<text::FontFace>> _fonts;
    std::uint64_t _fontGeneration = 0;
    text::TextLayout _layout;
};

}  // namespace citadel::uikit
