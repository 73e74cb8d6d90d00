/*
 * Connects the list components and small widgets to the engine by name. Each component type is
 * registered with GameObject, the three scrolling lists also get a reader for their prefab fields,
 * and script bindings are added through LuaBindings. RegisterListBindings runs all of this and
 * finally fills two late slots in CrossTypes, so that the UI utilities can find those types.
 */
#include "ui/ListBindings.h"

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/lua/LuaBindings.h"
#include "platform/ui/UIScrollPane.h"
#include "ui/CrossTypes.h"
#include "ui/SmallWidgets.h"
#include "ui/SymbolLabel.h"
#include "ui/UIScrollGrid.h"
#include "ui/UIScrollViewEx.h"
#include "ui/UITexturePixelOp.h"
#include "ui/detail/ListBindings.h"

namespace {

// The editor fields of a list, as a prefab gives them.
template <class T>
void ReadListFields(T& list, const citadel::engine::PrefabFields& f) {
    // Each field is written only when the prefab supplies it, so an absent one keeps the value the
    // component already has. T must have all six members under these exact names.
    if (auto v = f.Vec2("_gridSize")) list._gridSize = *v;
    if (auto v = f.Vec2("_itemSize")) list._itemSize = *v;
    if (auto v = f.Vec2("_spaceSize")) list._spaceSize = *v;
    if (auto v = f.Number("_fAutoVelocity")) list._fAutoVelocity = *v;
    if (auto v = f.Boolean("_bMoveBeyondBound")) list._bMoveBeyondBound = *v;
    if (citadel::engine::GameObject* item = f.Reference("_scrollViewItem")) list._scrollViewItem = item;
}

// The same name serves both registrations, which ties the field reader to the component type it
// fills.
template <class T>
void RegisterList(const char* name) {
    citadel::engine::GameObject::RegisterComponentType<T>(name);
    citadel::engine::Prefab::RegisterFields<T>(
        name, std::function<void(T&, const citadel::engine::PrefabFields&)>(&ReadListFields<T>));
}

}  // namespace

void RegisterListBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    RegisterList<UIScrollGrid>("UIScrollGrid");
    LuaBindings::Add("UIScrollGrid", &Bind_UIScrollGrid);
    RegisterList<UIScrollViewEx>("UIScrollViewEx");
    LuaBindings::Add("UIScrollViewEx", &Bind_UIScrollViewEx);
    RegisterList<UIScrollViewExEx>("UIScrollViewExEx");
    LuaBindings::Add("UIScrollViewExEx", &Bind_UIScrollViewExEx);
    GameObject::RegisterComponentType<SymbolLabel>("SymbolLabel");
    LuaBindings::Add("SymbolLabel", &Bind_SymbolLabel);
    GameObject::RegisterComponentType<UITexturePixelOp>("UITexturePixelOp");
    LuaBindings::Add("UITexturePixelOp", &Bind_UITexturePixelOp);
    // The seven types from here to RichTextParams get no binding of their own in this function;
    // the one "SmallWidgets" binding follows them.
    GameObject::RegisterComponentType<MyUICenterOnChild>("MyUICenterOnChild");
    GameObject::RegisterComponentType<UIDragDropListener>("UIDragDropListener");
    GameObject::RegisterComponentType<UIBlurMBCreate>("UIBlurMBCreate");
    GameObject::RegisterComponentType<UIOnclickSound>("UIOnclickSound");
    GameObject::RegisterComponentType<UISpriteEffect>("UISpriteEffect");
    GameObject::RegisterComponentType<UISpriteTexcoordRate>("UISpriteTexcoordRate");
    GameObject::RegisterComponentType<RichTextParams>("RichTextParams");
    LuaBindings::Add("SmallWidgets", &Bind_SmallWidgets);
    // The toolkit's late slots this folder fills.
    Core::Utilities::CrossTypes::Fill("UIScrollView", Core::Utilities::CrossType::Of<citadel::uikit::UIScrollPane>("UIScrollView"));
    Core::Utilities::CrossTypes::Fill("MyUICenterOnChild", Core::Utilities::CrossType::Of<MyUICenterOnChild>("MyUICenterOnChild"));
}
