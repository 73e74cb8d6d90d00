/*
 * Binds UIScrollViewEx and UIScrollViewExEx for Lua, sharing what the two have in common through
 * templates. Each bind function opens its class, runs BindCommon on the builder, chains the
 * members that differ, and last registers the two delegate constructors in the finished class's
 * table. The templates name members of T directly, so the classes need no common base, but
 * renaming a shared member in just one of them stops the build.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "ui/UIScrollViewEx.h"
#include "ui/detail/ListBindings.h"

namespace {

using citadel::Callback;
using citadel::engine::GameObject;

// What both classes bind alike, in their shared order.
template <class T, class Builder>
Builder& BindCommon(Builder& b) {
    using Del = typename T::ScrollViewDataChangeUpdate;
    using DelLua = typename T::ScrollViewItemCreateDelForLua;
    // A member added here appears on both script classes, so both must declare it with a type the
    // binding accepts. Something only one class has goes in that class's own bind function.
    b.Field("_gridSize", &T::_gridSize)
        .Field("_itemSize", &T::_itemSize)
        .Field("_spaceSize", &T::_spaceSize)
        .Field("_fAutoVelocity", &T::_fAutoVelocity)
        .Field("_bMoveBeyondBound", &T::_bMoveBeyondBound)
        .Property("_scrollViewItem", [](const T& self) { return self._scrollViewItem.Get(); },
                  [](T& self, GameObject* go) { self._scrollViewItem = go; })
        .Field("delta_x", &T::delta_x)
        .Field("delta_y", &T::delta_y)
        .Method("SetIMaxNums", &T::SetIMaxNums)
        .Method("SetICurrentNums", &T::SetICurrentNums)
        .Method("SetICurrentItemIdx", &T::SetICurrentItemIdx)
        .Method("SetData",
                [](T& self, GameObject* prefab, int maxNums, int third, const Del* d, const DelLua* forLua) {
                    // Either delegate may be null and then becomes an empty one. The shorter
                    // SetData below leaves out the item-creation delegate altogether.
                    self.SetData(prefab, maxNums, third, d ? *d : Del{}, forLua ? *forLua : DelLua{});
                })
        .Method("SetData", [](T& self, GameObject* prefab, int maxNums, int third,
                              const Del* d) { self.SetData(prefab, maxNums, third, d ? *d : Del{}); })
        .Method("ResetNumAndPosition", &T::ResetNumAndPosition)
        .Method("ChangeSize", &T::ChangeSize)
        .Method("ClearItems", &T::ClearItems);
    // Hands back the caller's own builder, so that further members can be chained onto the same
    // class.
    return b;
}

// `owner` must be the same string the class was registered under, since the delegates are placed
// in the table of that name; call this after the class is bound.
template <class T>
void BindDelegates(citadel::lua::LuaState& state, const char* owner) {
    listbind::BindDelegate<typename T::ScrollViewDataChangeUpdate, Callback<GameObject*, int, int>>(
        state, owner, "ScrollViewDataChangeUpdate");
    listbind::BindDelegate<typename T::ScrollViewItemCreateDelForLua, Callback<ViewList>>(
        state, owner, "ScrollViewItemCreateDelForLua");
}

}  // namespace

void Bind_UIScrollViewEx(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using V = UIScrollViewEx;
    // The builder needs a name because BindCommon takes a non-const reference, to which a
    // temporary does not bind.
    auto b = Namespace(state, "").Class<V, citadel::engine::Component>("UIScrollViewEx");
    // UpdateItem and ResetPostion get a second, shorter form that leaves the last argument to the
    // C++ side. Here the bool of ResetPostion is passed on, unlike in the UIScrollGrid binding.
    BindCommon<V>(b)
        .Method("UpdateItem", [](V& self, int maxNums) { self.UpdateItem(maxNums); })
        .Method("UpdateItem", [](V& self) { self.UpdateItem(); })
        .Method("ResetPostion", [](V& self, int idx, bool isInit) { self.ResetPostion(idx, isInit); })
        .Method("ResetPostion", [](V& self, int idx) { self.ResetPostion(idx); })
        .Method("GotoIndex", &V::GotoIndex)
        .Field("maxDataIndex", &V::maxDataIndex);
    BindDelegates<V>(state, "UIScrollViewEx");
}

void Bind_UIScrollViewExEx(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using V = UIScrollViewExEx;
    // Bound on Component, not on UIScrollViewEx, so scripts do not find GotoIndex or maxDataIndex
    // on this class.
    auto b = Namespace(state, "").Class<V, citadel::engine::Component>("UIScrollViewExEx");
    // These are bound by member pointer, which carries no default arguments, and no shorter forms
    // are added as there are for UIScrollViewEx.
    BindCommon<V>(b)
        .Method("UpdateItem", &V::UpdateItem)
        .Method("UpdateDataAmount", &V::UpdateDataAmount)
        .Method("ResetPostion", &V::ResetPostion);
    BindDelegates<V>(state, "UIScrollViewExEx");
}
