#include "platform/ui/ComponentTypes.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/TableLayout.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

using engine::PrefabFields;
using engine::SetIfPresent;

void ReadRoot(UIRoot& r, const PrefabFields& f) {
    SetIfPresent(r, f.Choice<UIRoot::Scaling>("scalingStyle", {{"flexible", UIRoot::Scaling::Flexible},
                                                               {"constrained", UIRoot::Scaling::Constrained}}),
                 &UIRoot::SetScalingStyle);
    SetIfPresent(r, f.Integer("manualHeight"), &UIRoot::SetManualHeight);
    SetIfPresent(r, f.Integer("minimumHeight"), &UIRoot::SetMinimumHeight);
    SetIfPresent(r, f.Integer("maximumHeight"), &UIRoot::SetMaximumHeight);
}

void ReadPanel(UIPanel& p, const PrefabFields& f) {
    SetIfPresent(p, f.Choice<UIPanel::Clipping>("clipping", {{"none", UIPanel::Clipping::None},
                                                             {"softClip", UIPanel::Clipping::SoftClip}}),
                 &UIPanel::SetClipping);
    SetIfPresent(p, f.Vec4("baseClipRegion"), &UIPanel::SetBaseClipRegion);
    SetIfPresent(p, f.Vec2("clipOffset"), &UIPanel::SetClipOffset);
    SetIfPresent(p, f.Vec2("clipSoftness"), &UIPanel::SetClipSoftness);
}

void ReadWidget(UIWidget& w, const PrefabFields& f) {
    SetIfPresent(w, f.Integer("width"), &UIWidget::SetWidth);
    SetIfPresent(w, f.Integer("height"), &UIWidget::SetHeight);
}

}  // namespace

void RegisterUIComponentTypes() {
    using engine::GameObject;
    using engine::Prefab;
    GameObject::RegisterComponentType<UIRoot>("UIRoot");
    Prefab::RegisterFields<UIRoot>("UIRoot", &ReadRoot);
    GameObject::RegisterComponentType<UIPanel>("UIPanel");
    Prefab::RegisterFields<UIPanel>("UIPanel", &ReadPanel);
    GameObject::RegisterComponentType<UIWidget>("UIWidget");
    Prefab::RegisterFields<UIWidget>("UIWidget", &ReadWidget);
    GameObject::RegisterComponentType<UIInputHandler>("UIInputHandler");
    GameObject::RegisterComponentType<GridLayout>("GridLayout");
    GameObject::RegisterComponentType<TableLayout>("TableLayout");
    GameObject::RegisterComponentType<TextLines>("TextLines");
    GameObject::RegisterComponentType<ScaleTween>("ScaleTween");
    GameObject::RegisterComponentType<TweenTrigger>("TweenTrigger");
}

}  // namespace citadel::uikit
