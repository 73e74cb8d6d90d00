/*
 * Lays text out inside a widget's rectangle and turns the result into glyph runs and line quads.
 * Setters of layout settings raise _dirty; the readers of results, Update and OnFill go through
 * Relayout, which returns at once when LayoutIsCurrent finds nothing different. Otherwise it
 * builds a request, runs text::LayOut and keeps the layout, its faces and the request for the next
 * comparison. OnFill then sends the glyphs through FillRuns, with FillLines adding underline and
 * strike-through.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Application.h"
#include "platform/text/FontLibrary.h"

namespace citadel::uikit {
namespace {

text::TextColor ToTextColor(engine::Color c) {
    const engine::ColorBytes b(c);
    return {b.r, b.g, b.b, b.a};
}

engine::Color ToColor(text::TextColor c) { return engine::ColorBytes(c.r, c.g, c.b, c.a); }

// A field added to LineBreakRules has to be compared here too, or labels would keep a layout made
// under its old value.
bool SameRules(const text::LineBreakRules& a, const text::LineBreakRules& b) {
    return a.breakAtSpaces == b.breakAtSpaces && a.reduceLastWidth == b.reduceLastWidth && a.eastern == b.eastern;
}

// The content's fonts folder joins the library's search folders once per
// streaming folder the application names.
void AddContentFonts() {
    static std::string added;
    const std::string& streaming = engine::Application::streamingFolder();
    if (streaming.empty() || streaming == added) return;
    added = streaming;
    text::FontLibrary::Instance().AddSearchFolder(streaming + "/fonts");
}

}  // namespace

bool UILabel::breakAtSpaces = true;
bool UILabel::reduceLastWidth = false;
bool UILabel::easternLineBreaking = false;

text::LineBreakRules UILabel::lineBreakRules() { return {breakAtSpaces, reduceLastWidth, easternLineBreaking}; }

void UILabel::Changed() {
    _dirty = true;
    MarkAsChanged();
}

template <class T>
void UILabel::Assign(T& field, T value) {
    // An equal value costs no layout, so callers may set the same text every frame. Font faces are
    // compared by pointer.
    if (field == value) return;
    field = std::move(value);
    Changed();
}

void UILabel::SetText(std::string text) { Assign(_text, std::move(text)); }

void UILabel::SetFontName(std::string name) { Assign(_fontName, std::move(name)); }

void UILabel::SetFontFace(std::shared_ptr<text::FontFace> face) { Assign(_fontFace, std::move(face)); }

void UILabel::SetFontSize(int size) { Assign(_fontSize, std::max(size, 1)); }

void UILabel::SetOverflowMethod(Overflow overflow) { Assign(_overflow, overflow); }

void UILabel::SetAlignment(Alignment alignment) { Assign(_alignment, alignment); }

void UILabel::SetSpacingX(int spacing) { Assign(_spacingX, spacing); }

void UILabel::SetSpacingY(int spacing) { Assign(_spacingY, spacing); }

void UILabel::SetMaxLineCount(int lines) { Assign(_maxLineCount, std::max(lines, 0)); }

void UILabel::SetSupportEncoding(bool on) { Assign(_supportEncoding, on); }

// Effects change how glyphs are drawn and not where they stand, so this and the next two setters
// ask for a redraw and leave _dirty alone.
void UILabel::SetEffectStyle(Effect effect) {
    if (effect == _effect) return;
    _effect = effect;
    MarkAsChanged();
}

void UILabel::SetEffectColor(engine::Color color) {
    _effectColor = color;
    MarkAsChanged();
}

void UILabel::SetEffectDistance(engine::Vector2 distance) {
    _effectDistance = distance;
    MarkAsChanged();
}

// Gathers what the layout depends on except the text, which Relayout adds. A new layout setting
// belongs here, and its setter has to go through Assign so that the old layout is given up.
text::LayoutRequest UILabel::MakeRequest() {
    AddContentFonts();
    text::LayoutRequest request;
    request.fonts = text::FontLibrary::Instance().ChainFor(_fontName);
    if (_fontFace) {
        // Taken out of the chain before going to the front, so the face is listed once and the
        // rest stay behind it as fallbacks.
        std::erase(request.fonts, _fontFace);
        request.fonts.insert(request.fonts.begin(), _fontFace);
    }
    request.fontSize = _fontSize;
    request.width = width();
    request.height = height();
    request.overflow = _overflow;
    request.alignment = _alignment;
    const engine::Vector2 pivot = pivotOffset();
    request.pivotX = pivot.x;
    request.pivotY = pivot.y;
    request.spacingX = _spacingX;
    request.spacingY = _spacingY;
    request.maxLines = _maxLineCount;
    request.markup = _supportEncoding;
    request.color = ToTextColor(color());
    request.rules = lineBreakRules();
    return request;
}

// Setters are covered by _dirty. Size, pivot, colour, the static switches and the font library can
// change without passing through them, so they are compared with what the last layout used.
bool UILabel::LayoutIsCurrent() const {
    if (_dirty) return false;
    // Runs before the generation is compared, so a folder added now can already count as a change
    // of the library.
    AddContentFonts();
    const engine::Vector2 pivot = pivotOffset();
    return _laidOut.width == width() && _laidOut.height == height() && _laidOut.pivotX == pivot.x &&
           _laidOut.pivotY == pivot.y && _laidOut.color == ToTextColor(color()) &&
           SameRules(_laidOut.rules, lineBreakRules()) &&
           _fontGeneration == text::FontLibrary::Instance().generation();
}

void UILabel::Relayout() {
    if (LayoutIsCurrent()) return;
    text::LayoutRequest request = MakeRequest();
    request.text = _text;
    _layout = text::LayOut(request);
    // Glyphs name their face by index into this very list, so it has to be replaced together with
    // _layout.
    _fonts = std::move(request.fonts);
    _fontGeneration = text::FontLibrary::Instance().generation();
    request.fonts.clear();
    request.text.clear();
    _laidOut = std::move(request);
    _dirty = false;
    if (_overflow == Overflow::ResizeFreely || _overflow == Overflow::ResizeHeight) {
        // The new size is the one this layout was made for.
        SetWidth(_layout.width);
        SetHeight(_layout.height);
        // Records the size the widget really took. Otherwise a label that went from width 100 to
        // 64 would compare 100 with 64 at the next check and lay out again.
        _laidOut.width = width();
        _laidOut.height = height();
    }
    MarkAsChanged();
}

const text::TextLayout& UILabel::layout() {
    Relayout();
    return _layout;
}

const std::string& UILabel::processedText() { return layout().processedText; }

engine::Vector2 UILabel::printedSize() {
    const text::TextLayout& l = layout();
    return {l.printedWidth, l.printedHeight};
}

int UILabel::finalFontSize() { return layout().fontSize; }

engine::Vector2 UILabel::alignmentOffset() {
    const text::TextLayout& l = layout();
    return {l.alignmentOffsetX, l.alignmentOffsetY};
}

const std::vector<text::CharacterPosition>& UILabel::characterPositions() { return layout().characters; }

// Adding the alignment offset turns region coordinates into local ones: a character at x 12 with
// an offset of -50 ends up at -38.
void UILabel::GetCharacterPositions(std::vector<engine::Vector3>& positions, std::vector<int>& indices) {
    const text::TextLayout& l = layout();
    positions.clear();
    indices.clear();
    positions.reserve(l.characters.size());
    indices.reserve(l.characters.size());
    for (const text::CharacterPosition& c : l.characters) {
        positions.push_back({c.x + l.alignmentOffsetX, c.y + l.alignmentOffsetY, 0});
        indices.push_back(c.index);
    }
}

const std::vector<std::shared_ptr<text::FontFace>>& UILabel::fonts() {
    Relayout();
    return _fonts;
}

// The layout comes first, so a resizing mode has set its size before the base class works on it.
void UILabel::MakePixelPerfect() {
    Relayout();
    UIWidget::MakePixelPerfect();
}

void UILabel::Update() {
    UIWidget::Update();
    Relayout();
}

void UILabel::OnFill(UIGeometry& geometry) {
    Relayout();
    const engine::Vector2 d = _effectDistance;
    // Effect copies are filled before the plain text, which comes last. Y points up, hence the
    // minus: a distance of (1, 1) shifts the shadow by (1, -1).
    if (_effect == Effect::Shadow) FillRuns(geometry, {d.x, -d.y}, &_effectColor);
    if (_effect == Effect::Outline) {
        for (const engine::Vector2 shift : {engine::Vector2{-d.x, d.y}, engine::Vector2{d.x, d.y},
                                            engine::Vector2{-d.x, -d.y}, engine::Vector2{d.x, -d.y}}) {
            FillRuns(geometry, shift, &_effectColor);
        }
    }
    FillRuns(geometry, {0, 0}, nullptr);
}

// Consecutive glyphs of one face, size and colour make one run. An effect
// copy takes the effect colour, its alpha times the glyph's. What a glyph
// run cannot say is drawn here: bold glyphs twice, a little apart; italic
// runs slanted about their baseline; underline and strike-through as solid
// quads.
void UILabel::FillRuns(UIGeometry& geometry, engine::Vector2 shift, const engine::Color* tint) {
    constexpr float kBoldSpread = 0.04f;  // of the size
    constexpr float kSlant = 0.2f;
    const float ox = _layout.alignmentOffsetX + shift.x;
    const float oy = _layout.alignmentOffsetY + shift.y;
    UIGlyphRun* run = nullptr;
    float runBaseline = 0;
    for (const text::GlyphQuad& g : _layout.glyphs) {
        engine::Color c = ToColor(g.color);
        if (tint) c = {tint->r, tint->g, tint->b, tint->a * c.a};
        const text::FontFace& face = *_fonts[g.font];
        const bool italic = (g.style & text::kItalic) != 0;
        const float baseline = g.y + oy;
        // A nonzero m01 marks a run as italic. A change of baseline splits italic runs alone,
        // because their slant is built around one baseline; upright glyphs on different lines can
        // share a run.
        if (!run || run->fontFile != face.path() || run->faceIndex != face.faceIndex() || run->size != g.size ||
            !(run->color == c) || italic != (run->toPanel.m01 != 0.0f) || (italic && baseline != runBaseline)) {
            run = &geometry.glyphRuns.emplace_back();
            run->fontFile = face.path();
            run->faceIndex = face.faceIndex();
            run->size = g.size;
            run->color = c;
            runBaseline = baseline;
            if (italic) {
                // Gives x' = x + 0.2 * (y - baseline): points on the baseline stay put and a point
                // 10 units above it moves 2 to the right. Without m03 the text would shift
                // sideways with its distance from the origin.
                run->toPanel.m01 = kSlant;
                run->toPanel.m03 = -kSlant * baseline;
            }
        }
        run->glyphs.push_back({g.glyph, {g.x + ox, baseline}});
        if (g.style & text::kBold) run->glyphs.push_back({g.glyph, {g.x + ox + g.size * kBoldSpread, baseline}});
        FillLines(geometry, g, ox, baseline, c);
    }
}

void UILabel::FillLines(UIGeometry& geometry, const text::GlyphQuad& g, float ox, float baseline, engine::Color c) {
    // One unit up to size 16, then growing with the size: 32 gives 2.
    const float thickness = std::max(1.0f, g.size / 16.0f);
    const float left = g.x + ox;
    // Includes the spacing, so that the lines of neighbouring glyphs meet instead of leaving a
    // gap.
    const float right = left + g.advance + static_cast<float>(_spacingX);
    const engine::Rect whole(0, 0, 1, 1);
    if (g.style & text::kUnderline) {
        // At size 50 the underline's top edge is 6 units below the baseline and it grows
        // downwards; the strike-through is centred 15 units above the baseline.
        const float y = baseline - g.size * 0.12f;
        geometry.AddQuad(engine::Rect::MinMaxRect(left, y - thickness, right, y), whole, c);
    }
    if (g.style & text::kStrike) {
        const float y = baseline + g.size * 0.3f;
        geometry.AddQuad(engine::Rect::MinMaxRect(left, y - thickness / 2, right, y + thickness / 2), whole, c);
    }
}

std::shared_ptr<engine::Component> UILabel::CopyForClone() const {
    // Layout results are left out: a new label starts with _dirty set and lays itself out when
    // needed. The font face is shared with the original. A new setting has to be added here, or
    // clones lose it.
    return CopyAs<UILabel>([this](UILabel& copy) {
        CopyWidgetInto(copy);
        copy._text = _text;
        copy._fontName = _fontName;
        copy._fontFace = _fontFace;
        copy._fontSize = _fontSize;
        copy._overflow = _overflow;
        copy._alignment = _alignment;
        copy._spacingX = _spacingX;
        copy._spacingY = _spacingY;
        copy._maxLineCount = _maxLineCount;
        copy._supportEncoding = _supportEncoding;
        copy._effect = _effect;
        copy._effectColor = _effectColor;
        copy._effectDistance = _effectDistance;
        copy._textOverwritten = _textOverwritten;
    });
}

}  // namespace citadel::uikit
