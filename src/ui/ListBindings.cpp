#include "ui/ListBindings.h"

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "platform/ui/UIScrollPane.h"
#include "ui/CrossTypes.h"
#include "ui/SmallWidgets.h"
#include "ui/SymbolLabel.h"
#include "ui/UIScrollGrid.h"
#include "ui/UIScrollViewEx.h"
#include "ui/UITexturePixelOp.h"
#include "ui/detail/ListBindings.h"

void RegisterListBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    GameObject::RegisterComponentType<UIScrollGrid>("UIScrollGrid");
    LuaBindings::Add("UIScrollGrid", &Bind_UIScrollGrid);
    GameObject::RegisterComponentType<UIScrollViewEx>("UIScrollViewEx");
    LuaBindings::Add("UIScrollViewEx", &Bind_UIScrollViewEx);
    GameObject::RegisterComponentType<UIScrollViewExEx>("UIScrollViewExEx");
    LuaBindings::Add("UIScrollViewExEx", &Bind_UIScrollViewExEx);
    GameObject::RegisterComponentType<SymbolLabel>("SymbolLabel");
    LuaBindings::Add("SymbolLabel", &Bind_SymbolLabel);
    GameObject::RegisterComponentType<UITexturePixelOp>("UITexturePixelOp");
    LuaBindings::Add("UITexturePixelOp", &Bind_UITexturePixelOp);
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
