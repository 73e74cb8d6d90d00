#include "platform/ui/ComponentTypes.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

using engine::PrefabFields;

void ReadRoot(UIRoot& r, const PrefabFields& f) {
    if (const auto s = f.Choice<UIRoot::Scaling>("scalingStyle", {{"flexible", UIRoot::Scaling::Flexible},
                                                                  {"constrained", UIRoot::Scaling::Constrained}}))
        r.SetScalingStyle(*s);
    if (const auto h = f.Integer("manualHeight")) r.SetManualHeight(*h);
    if (const auto h = f.Integer("minimumHeight")) r.SetMinimumHeight(*h);
    if (const auto h = f.Integer("maximumHeight")) r.SetMaximumHeight(*h);
}

void ReadPanel(UIPanel& p, const PrefabFields& f) {
    if (const auto c = f.Choice<UIPanel::Clipping>("clipping", {{"none", UIPanel::Clipping::None},
                                                                {"softClip", UIPanel::Clipping::SoftClip}}))
        p.SetClipping(*c);
    if (const auto r = f.Vec4("baseClipRegion")) p.SetBaseClipRegion(*r);
    if (const auto o = f.Vec2("clipOffset")) p.SetClipOffset(*o);
    if (const auto s = f.Vec2("clipSoftness")) p.SetClipSoftness(*s);
}

void ReadWidget(UIWidget& w, const PrefabFields& f) {
    if (const auto width = f.Integer("width")) w.SetWidth(*width);
    if (const auto height = f.Integer("height")) w.SetHeight(*height);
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
}

}  // namespace citadel::uikit
