/*
 * Exposes UILabel to Lua as a subclass of UIWidget, with its text, font, layout and effect
 * settings and the results of laying the text out. Instance settings go through the label's
 * setters, so a script change takes the same path as a native one. The line-breaking switches sit
 * on the class, so changing one is not limited to a single label.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UILabel(lua::LuaState& state) {
    using namespace citadel::lua;
    using Overflow = UILabel::Overflow;
    using Alignment = UILabel::Alignment;
    using Effect = UILabel::Effect;
    // The font property carries a name, not a font object: it reads fontName and writes through
    // SetFontName. Both string setters take their argument by value and move it on, which saves a
    // second copy. The getters for processedText, printedSize, finalFontSize and alignmentOffset
    // take a non-const label, so do not rely on a read leaving the label untouched, and keep these
    // lambdas non-const when editing them.
    Namespace(state, "")
        .Class<UILabel, UIWidget>("UILabel")
        .Enum<Overflow>("Overflow", {{"ShrinkContent", Overflow::ShrinkContent},
                                     {"ClampContent", Overflow::ClampContent},
                                     {"ResizeFreely", Overflow::ResizeFreely},
                                     {"ResizeHeight", Overflow::ResizeHeight}})
        .Enum<Alignment>("Alignment", {{"Automatic", Alignment::Automatic},
                                       {"Left", Alignment::Left},
                                       {"Center", Alignment::Center},
                                       {"Right", Alignment::Right},
                                       {"Justified", Alignment::Justified}})
        .Enum<Effect>("Effect", {{"None", Effect::None}, {"Shadow", Effect::Shadow}, {"Outline", Effect::Outline}})
        .StaticField("breakAtSpaces", &UILabel::breakAtSpaces)
        .StaticField("reduceLastWidth", &UILabel::reduceLastWidth)
        .StaticField("easternLineBreaking", &UILabel::easternLineBreaking)
        .Property("text", &UILabel::text, [](UILabel& self, std::string text) { self.SetText(std::move(text)); })
        .Property("font", &UILabel::fontName, [](UILabel& self, std::string name) { self.SetFontName(std::move(name)); })
        .Property("fontSize", &UILabel::fontSize, &UILabel::SetFontSize)
        .Property("overflowMethod", &UILabel::overflowMethod, &UILabel::SetOverflowMethod)
        .Property("alignment", &UILabel::alignment, &UILabel::SetAlignment)
        .Property("spacingX", &UILabel::spacingX, &UILabel::SetSpacingX)
        .Property("spacingY", &UILabel::spacingY, &UILabel::SetSpacingY)
        .Property("maxLineCount", &UILabel::maxLineCount, &UILabel::SetMaxLineCount)
        .Property("supportEncoding", &UILabel::supportEncoding, &UILabel::SetSupportEncoding)
        .Property("effectStyle", &UILabel::effectStyle, &UILabel::SetEffectStyle)
        .Property("effectColor", &UILabel::effectColor, &UILabel::SetEffectColor)
        .Property("effectDistance", &UILabel::effectDistance, &UILabel::SetEffectDistance)
        .Property("textOverwritten", &UILabel::textOverwritten, &UILabel::SetTextOverwritten)
        .Property("processedText", [](UILabel& self) { return self.processedText(); })
        .Property("printedSize", [](UILabel& self) { return self.printedSize(); })
        .Property("finalFontSize", [](UILabel& self) { return self.finalFontSize(); })
        .Property("alignmentOffset", [](UILabel& self) { return self.alignmentOffset(); })
        .Method("Relayout", [](UILabel& self) { self.Relayout(); })
        .Method("MakePixelPerfect", [](UILabel& self) { self.MakePixelPerfect(); });
}

}  // namespace citadel::uikit
