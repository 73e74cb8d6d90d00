/*
 * Binds UIScrollGrid and its three delegate types for Lua. Scripts build a delegate from a
 * function through the constructors registered at the end, then pass it to SetData, SetBasic or
 * SetDelegate, where a null delegate becomes an empty one. Several methods are registered once for
 * each argument count, because default arguments in C++ are not visible to a binding. The class is
 * registered before its delegates, which are placed in its table.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "ui/UIScrollGrid.h"
#include "ui/detail/ListBindings.h"

void Bind_UIScrollGrid(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using citadel::Callback;
    using citadel::engine::GameObject;
    using G = UIScrollGrid;
    using Del = G::ScrollViewDataChangeUpdate;
    using DelEx = G::ScrollViewDataChangeUpdateEx;
    using DelLua = G::ScrollViewItemCreateDelForLua;
    // Turns the nullable pointer that the binding delivers into a delegate value, so null from a
    // script becomes an empty Del instead of a null dereference. The SetData lambdas capture it by
    // copy, as they outlive this function.
    auto del = [](const Del* d) { return d ? *d : Del{}; };
    // Where a name appears twice, the longer form comes first and the shorter one calls C++ with
    // fewer arguments, leaving the rest to the class: ScrollTo(5) ends in self.ScrollTo(5),
    // ScrollTo(5, true) in self.ScrollTo(5, true). The three-argument form of ResetPostion,
    // counting self, accepts its bool but does not use it, so ResetPostion(3, true) and
    // ResetPostion(3, false) do the same.
    Namespace(state, "")
        .Class<G, citadel::engine::Component>("UIScrollGrid")
        .Field("_gridSize", &G::_gridSize)
        .Field("_itemSize", &G::_itemSize)
        .Field("_spaceSize", &G::_spaceSize)
        .Field("_fAutoVelocity", &G::_fAutoVelocity)
        .Field("_bMoveBeyondBound", &G::_bMoveBeyondBound)
        .Property("_scrollViewItem", [](const G& self) { return self._scrollViewItem.Get(); },
                  [](G& self, GameObject* go) { self._scrollViewItem = go; })
        .Method("SetData",
                [del](G& self, GameObject* prefab, int maxNums, int currentNums, const Del* d, const DelLua* forLua) {
                    // The fifth argument is a separate delegate for item creation; null becomes an
                    // empty DelLua, just as `del` does for the update delegate.
                    self.SetData(prefab, maxNums, currentNums, del(d), forLua ? *forLua : DelLua{});
                })
        .Method("SetData", [del](G& self, GameObject* prefab, int maxNums, int currentNums,
                                 const Del* d) { self.SetData(prefab, maxNums, currentNums, del(d)); })
        .Method("SetBasic",
                [](G& self, const DelEx* update, GameObject* prefab, int maxNums, int maxShowNum) {
                    // SetBasic and SetDelegate take the Ex delegate, not the one SetData takes,
                    // and here it comes before the prefab. Null again becomes an empty delegate.
                    self.SetBasic(update ? *update : DelEx{}, prefab, maxNums, maxShowNum);
                })
        .Method("SetDelegate", [](G& self, const DelEx* update) { self.SetDelegate(update ? *update : DelEx{}); })
        .Method("SetPrefab", [](G& self, GameObject* go) { self.SetPrefab(go); })
        .Method("SetPrefab", [](G& self) { self.SetPrefab(); })
        .Method("SetNum", &G::SetNum)
        .Method("SetMaxNum", &G::SetMaxNum)
        .Method("SetMaxShowNum", &G::SetMaxShowNum)
        .Method("UpdateItem", [](G& self, int maxNums) { self.UpdateItem(maxNums); })
        .Method("UpdateItem", [](G& self) { self.UpdateItem(); })
        .Method("ResetNumAndPosition", &G::ResetNumAndPosition)
        .Method("AdjustNumberChangePosition", &G::AdjustNumberChangePosition)
        .Method("UpdateIndex", &G::UpdateIndex)
        .Method("UpdateIndexRange", &G::UpdateIndexRange)
        .Method("InsertIndex", &G::InsertIndex)
        .Method("RemoveIndex", &G::RemoveIndex)
        .Method("ResetPostion", [](G& self, int idx, bool) { self.ResetPostion(idx); })
        .Method("ResetPostion", [](G& self, int idx) { self.ResetPostion(idx); })
        .Method("UpdateAtNewPosition", &G::UpdateAtNewPosition)
        .Method("ScrollTo", [](G& self, int index, bool action) { self.ScrollTo(index, action); })
        .Method("ScrollTo", [](G& self, int index) { self.ScrollTo(index); })
        .Method("GotoIndex", &G::GotoIndex)
        .Method("GetCurrentIndex", &G::GetCurrentIndex)
        .Method("GetFirstShowIndex", &G::GetFirstShowIndex)
        .Method("GetScrollOffset", &G::GetScrollOffset)
        .Method("SetScrollOffset", &G::SetScrollOffset)
        .Method("StopAction", &G::StopAction)
        .Method("ChangeSize", &G::ChangeSize)
        .Method("ClearItems", &G::ClearItems)
        .Method("_getViewWidth", &G::_getViewWidth)
        .Method("_getViewHeight", &G::_getViewHeight)
        .Method("_UpdateMaxCompleteShowNum", &G::_UpdateMaxCompleteShowNum);
    // Scripts write UIScrollGrid.ScrollViewDataChangeUpdate(fn); `fn` is called with an object and
    // two integers.
    listbind::BindDelegate<Del, Callback<GameObject*, int, int>>(state, "UIScrollGrid", "ScrollViewDataChangeUpdate");
    // The Ex form hands the script function a whole ViewList and a list of integers in one call,
    // so a function written for the plain delegate does not fit here.
    listbind::BindDelegate<DelEx, Callback<ViewList, std::vector<int>>>(state, "UIScrollGrid",
                                                                      "ScrollViewDataChangeUpdateEx");
    listbind::BindDelegate<DelLua, Callback<ViewList>>(state, "UIScrollGrid", "ScrollViewItemCreateDelForLua");
}
