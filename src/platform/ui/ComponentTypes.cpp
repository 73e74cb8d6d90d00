/*
 * Ties the names of UI component types to their C++ classes and to the functions that fill them
 * from prefab fields. RegisterUIComponentTypes enters each name with GameObject and, for types
 * that have a reader, with Prefab. A reader gets the component and a PrefabFields, looks fields up
 * by name and passes the values to setters or public members. Readers for derived types call the
 * base reader first, so shared fields are spelled and handled alike. Values are applied in the
 * order of the code, whatever order the prefab lists them in.
 */
#include "platform/ui/ComponentTypes.h"

#include <functional>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/UIButtonControl.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/TableLayout.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISliderControl.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToggleControl.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

using engine::GameObject;
using engine::PrefabFields;
using engine::SetIfPresent;

// The table pairs each spelling used in prefabs with its enumerator; a new scaling style needs a
// row here before a prefab can name it.
void ReadRoot(UIRoot& r, const PrefabFields& f) {
    SetIfPresent(r, f.Choice<UIRoot::Scaling>("scalingStyle", {{"flexible", UIRoot::Scaling::Flexible},
                                                               {"constrained", UIRoot::Scaling::Constrained}}),
                 &UIRoot::SetScalingStyle);
    SetIfPresent(r, f.Integer("manualHeight"), &UIRoot::SetManualHeight);
    SetIfPresent(r, f.Integer("minimumHeight"), &UIRoot::SetMinimumHeight);
    SetIfPresent(r, f.Integer("maximumHeight"), &UIRoot::SetMaximumHeight);
}

// The clip region, offset and softness are read whatever the clipping mode is, so a prefab can
// carry a region while clipping is "none".
void ReadPanel(UIPanel& p, const PrefabFields& f) {
    SetIfPresent(p, f.Choice<UIPanel::Clipping>("clipping", {{"none", UIPanel::Clipping::None},
                                                             {"softClip", UIPanel::Clipping::SoftClip}}),
                 &UIPanel::SetClipping);
    SetIfPresent(p, f.Vec4("baseClipRegion"), &UIPanel::SetBaseClipRegion);
    SetIfPresent(p, f.Vec2("clipOffset"), &UIPanel::SetClipOffset);
    SetIfPresent(p, f.Vec2("clipSoftness"), &UIPanel::SetClipSoftness);
    SetIfPresent(p, f.Integer("depth"), &UIPanel::SetDepth);
    SetIfPresent(p, f.Integer("sortingOrder"), &UIPanel::SetSortingOrder);
    SetIfPresent(p, f.Integer("startingRenderQueue"), &UIPanel::SetStartingRenderQueue);
    SetIfPresent(p, f.Number("alpha"), &UIPanel::SetAlpha);
}

// The fields every widget shares. It serves plain UIWidget components directly and is the first
// step of the sprite, label and texture readers, so a field added here reaches all four.
void ReadWidget(UIWidget& w, const PrefabFields& f) {
    SetIfPresent(w, f.Integer("width"), &UIWidget::SetWidth);
    SetIfPresent(w, f.Integer("height"), &UIWidget::SetHeight);
    SetIfPresent(w, f.Choice<UIPivot>("pivot", {{"topLeft", UIPivot::TopLeft},
                                                {"top", UIPivot::Top},
                                                {"topRight", UIPivot::TopRight},
                                                {"left", UIPivot::Left},
                                                {"center", UIPivot::Center},
                                                {"right", UIPivot::Right},
                                                {"bottomLeft", UIPivot::BottomLeft},
                                                {"bottom", UIPivot::Bottom},
                                                {"bottomRight", UIPivot::BottomRight}}),
                 &UIWidget::SetPivot);
    SetIfPresent(w, f.Integer("depth"), &UIWidget::SetDepth);
    SetIfPresent(w, f.Colour("color"), &UIWidget::SetColor);
    // Applied after the colour, so where both affect the opacity the separate alpha has the last
    // word.
    SetIfPresent(w, f.Number("alpha"), &UIWidget::SetAlpha);
}

// The atlas name goes in before the sprite name, so SetSpriteName runs with the prefab's atlas
// already set.
void ReadSprite(UISprite& s, const PrefabFields& f) {
    ReadWidget(s, f);
    SetIfPresent(s, f.Text("atlas"), &UISprite::SetAtlasName);
    SetIfPresent(s, f.Text("spriteName"), &UISprite::SetSpriteName);
    SetIfPresent(s, f.Choice<UISprite::Type>("type", {{"simple", UISprite::Type::Simple},
                                                      {"sliced", UISprite::Type::Sliced}}),
                 &UISprite::SetType);
}

// Takes the widget fields, then the text and its font, then the layout, then the effect. The size
// is thus set before the overflow method that governs how text and size are fitted to each other.
void ReadLabel(UILabel& l, const PrefabFields& f) {
    using Overflow = UILabel::Overflow;
    using Alignment = UILabel::Alignment;
    using Effect = UILabel::Effect;
    ReadWidget(l, f);
    SetIfPresent(l, f.Text("text"), &UILabel::SetText);
    SetIfPresent(l, f.Text("font"), &UILabel::SetFontName);
    SetIfPresent(l, f.Integer("fontSize"), &UILabel::SetFontSize);
    SetIfPresent(l, f.Choice<Overflow>("overflowMethod", {{"shrinkContent", Overflow::ShrinkContent},
                                                          {"clampContent", Overflow::ClampContent},
                                                          {"resizeFreely", Overflow::ResizeFreely},
                                                          {"resizeHeight", Overflow::ResizeHeight}}),
                 &UILabel::SetOverflowMethod);
    SetIfPresent(l, f.Choice<Alignment>("alignment", {{"automatic", Alignment::Automatic},
                                                      {"left", Alignment::Left},
                                                      {"center", Alignment::Center},
                                                      {"right", Alignment::Right},
                                                      {"justified", Alignment::Justified}}),
                 &UILabel::SetAlignment);
    SetIfPresent(l, f.Integer("spacingX"), &UILabel::SetSpacingX);
    SetIfPresent(l, f.Integer("spacingY"), &UILabel::SetSpacingY);
    SetIfPresent(l, f.Integer("maxLineCount"), &UILabel::SetMaxLineCount);
    SetIfPresent(l, f.Boolean("supportEncoding"), &UILabel::SetSupportEncoding);
    // The effect's colour and distance below are read even when the style is "none", so they are
    // in place if code turns an effect on later.
    SetIfPresent(l, f.Choice<Effect>("effectStyle", {{"none", Effect::None},
                                                     {"shadow", Effect::Shadow},
                                                     {"outline", Effect::Outline}}),
                 &UILabel::SetEffectStyle);
    SetIfPresent(l, f.Colour("effectColor"), &UILabel::SetEffectColor);
    SetIfPresent(l, f.Vec2("effectDistance"), &UILabel::SetEffectDistance);
}

// Besides the widget fields only the UV rectangle is read; the prefab fields name no picture here.
void ReadTexture(UITexture& t, const PrefabFields& f) {
    ReadWidget(t, f);
    SetIfPresent(t, f.Area("uvRect"), &UITexture::SetUVRect);
}

// These are public members without setters, so each is assigned directly, and only when the field
// is there; otherwise the component's own value stays.
void ReadInputHandler(UIInputHandler& h, const PrefabFields& f) {
    if (auto v = f.Number("dragThreshold")) h.dragThreshold = *v;
    if (auto v = f.Number("doubleClickTime")) h.doubleClickTime = *v;
    if (auto v = f.Number("tooltipDelay")) h.tooltipDelay = *v;
}

void ReadButton(UIButtonControl& b, const PrefabFields& f) {
    // Each row pairs a field name with a pointer to the member it fills. The rows of one braced
    // list must all have the same type, which is why the text members and the colour members need
    // a loop each. A further state is added as one row in each list.
    for (auto [name, field] : {std::pair{"normalSprite", &UIButtonControl::normalSprite},
                               std::pair{"hoverSprite", &UIButtonControl::hoverSprite},
                               std::pair{"pressedSprite", &UIButtonControl::pressedSprite},
                               std::pair{"disabledSprite", &UIButtonControl::disabledSprite}})
        if (auto v = f.Text(name)) b.*field = *v;
    for (auto [name, field] : {std::pair{"defaultColor", &UIButtonControl::defaultColor},
                               std::pair{"hoverColor", &UIButtonControl::hoverColor},
                               std::pair{"pressedColor", &UIButtonControl::pressedColor},
                               std::pair{"disabledColor", &UIButtonControl::disabledColor}})
        if (auto v = f.Colour(name)) b.*field = *v;
    // A null reference leaves the target the button already has, instead of clearing it.
    if (GameObject* target = f.Reference("tweenTarget")) b.SetTweenTarget(target);
    // Last, so that SetIsEnabled runs with the prefab's sprites, colours and tween target in
    // place.
    SetIfPresent(b, f.Boolean("isEnabled"), &UIButtonControl::SetIsEnabled);
}

// The group and the checkmark are set before the value, so SetValue already knows which toggles
// belong together and which mark to show.
void ReadToggle(UIToggleControl& t, const PrefabFields& f) {
    if (auto v = f.Integer("group")) t.group = *v;
    if (GameObject* mark = f.Reference("checkmark")) t.SetCheckmark(mark);
    SetIfPresent(t, f.Boolean("value"), &UIToggleControl::SetValue);
}

// Reads what sliders and scroll bars have in common: it is registered for UISliderControl as it
// stands and called by ReadScrollBar. The thumb and the number of steps come before the value, so
// SetValue runs with both known.
void ReadProgress(UIProgressControl& p, const PrefabFields& f) {
    if (GameObject* thumb = f.Reference("thumb")) p.SetThumb(thumb);
    SetIfPresent(p, f.Integer("numberOfSteps"), &UIProgressControl::SetNumberOfSteps);
    SetIfPresent(p, f.Number("value"), &UIProgressControl::SetValue);
}

// The bar size follows the shared fields, so SetBarSize runs after the value has been set.
void ReadScrollBar(UIScrollBarControl& s, const PrefabFields& f) {
    ReadProgress(s, f);
    SetIfPresent(s, f.Number("barSize"), &UIScrollBarControl::SetBarSize);
}

void ReadTextField(UITextField& t, const PrefabFields& f) {
    // The label comes first, so the two text setters that follow run with it attached.
    if (GameObject* label = f.Reference("label")) t.SetLabel(label);
    SetIfPresent(t, f.Text("defaultText"), &UITextField::SetDefaultText);
    SetIfPresent(t, f.Text("value"), &UITextField::SetValue);
    if (auto v = f.Integer("characterLimit")) t.characterLimit = *v;
    // Validation is a public member, so the optional result is unpacked by hand instead of going
    // through a setter. The table lists the four modes a prefab can name.
    if (auto v = f.Choice<UITextField::Validation>("validation", {{"none", UITextField::Validation::None},
                                                                   {"integer", UITextField::Validation::Integer},
                                                                   {"float", UITextField::Validation::Float},
                                                                   {"alphanumeric", UITextField::Validation::Alphanumeric}}))
        t.validation = *v;
}

// The scroll view is given as a reference to a game object; without one, SetScrollView is not
// called.
void ReadForwarder(UIDragScrollForwarder& d, const PrefabFields& f) {
    if (GameObject* view = f.Reference("scrollView")) d.SetScrollView(view);
}

// Enters a type and its reader under one name, so the two registrations cannot drift apart. T is
// named by the caller and Base is deduced from the reader, which lets a reader for a base class
// serve a derived type: UISliderControl is registered with ReadProgress, which takes a
// UIProgressControl. The std::function accepts that because a T& converts to a Base&; a reader for
// an unrelated class does not compile.
template <class T, class Base>
void Register(const char* name, void (*read)(Base&, const PrefabFields&)) {
    engine::GameObject::RegisterComponentType<T>(name);
    engine::Prefab::RegisterFields<T>(name, std::function<void(T&, const PrefabFields&)>(read));
}

}  // namespace

// The strings are the names by which prefabs refer to these types, so renaming one here also means
// changing the data that uses it. For each type the name given to GameObject and the one given to
// Prefab must be the same. UIProgressControl has no entry of its own; it is present only through
// the slider and the scroll bar.
void RegisterUIComponentTypes() {
    using engine::GameObject;
    using engine::Prefab;
    GameObject::RegisterComponentType<UIRoot>("UIRoot");
    Prefab::RegisterFields<UIRoot>("UIRoot", &ReadRoot);
    GameObject::RegisterComponentType<UIPanel>("UIPanel");
    Prefab::RegisterFields<UIPanel>("UIPanel", &ReadPanel);
    // Registered in its own right too, for objects that carry a bare widget without a sprite,
    // label or texture.
    GameObject::RegisterComponentType<UIWidget>("UIWidget");
    Prefab::RegisterFields<UIWidget>("UIWidget", &ReadWidget);
    Register<UIInputHandler>("UIInputHandler", &ReadInputHandler);
    Register<UIButtonControl>("UIButtonControl", &ReadButton);
    Register<UIToggleControl>("UIToggleControl", &ReadToggle);
    // A slider adds no prefab fields of its own to the shared progress ones.
    Register<UISliderControl>("UISliderControl", &ReadProgress);
    Register<UIScrollBarControl>("UIScrollBarControl", &ReadScrollBar);
    Register<UITextField>("UITextField", &ReadTextField);
    Register<UIDragScrollForwarder>("UIDragScrollForwarder", &ReadForwarder);
    GameObject::RegisterComponentType<UISprite>("UISprite");
    Prefab::RegisterFields<UISprite>("UISprite", &ReadSprite);
    GameObject::RegisterComponentType<UILabel>("UILabel");
    Prefab::RegisterFields<UILabel>("UILabel", &ReadLabel);
    GameObject::RegisterComponentType<UITexture>("UITexture");
    Prefab::RegisterFields<UITexture>("UITexture", &ReadTexture);
    // The last five types are registered by name only. They have no reader here, so this code
    // takes none of their settings from prefab fields; to change that, write a reader and use
    // Register.
    GameObject::RegisterComponentType<GridLayout>("GridLayout");
    GameObject::RegisterComponentType<TableLayout>("TableLayout");
    GameObject::RegisterComponentType<TextLines>("TextLines");
    GameObject::RegisterComponentType<ScaleTween>("ScaleTween");
    GameObject::RegisterComponentType<TweenTrigger>("TweenTrigger");
}

}  // namespace citadel::uikit
