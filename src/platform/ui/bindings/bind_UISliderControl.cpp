/*
 * Binds the slider and the scroll bar for Lua, sharing one template for the members they have in
 * common so that both offer the same names.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UISliderControl.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {
namespace {

// What slider and scroll bar share.
template <class C>
lua::ClassBuilder<C>& ProgressMembers(lua::ClassBuilder<C>& c) {
    // Returns the builder it was given, so a caller can go on chaining members of its own.
    return c.Property("value", &C::value, &C::SetValue)
        .Property("numberOfSteps", &C::numberOfSteps, &C::SetNumberOfSteps)
        .Property("thumb", &C::thumb, &C::SetThumb)
        .Property("horizontal", &C::horizontal)
        .Method("AddOnChange", [](C& self, Callback<float> fn) { self.onChange.Add(std::move(fn)); })
        .Method("RemoveOnChange", [](C& self, Callback<float> fn) { self.onChange.Remove(fn); });
}

}  // namespace

void Bind_UISliderControl(lua::LuaState& state) {
    using namespace citadel::lua;
    // The builder is kept in a variable because ProgressMembers takes it by non-const reference.
    auto slider = Namespace(state, "").Class<UISliderControl, engine::Component>("UISliderControl");
    ProgressMembers(slider);
    auto bar = Namespace(state, "").Class<UIScrollBarControl, engine::Component>("UIScrollBarControl");
    // The scroll bar gets the shared members first, then barSize, which the slider lacks.
    ProgressMembers(bar).Property("barSize", &UIScrollBarControl::barSize, &UIScrollBarControl::SetBarSize);
}

}  // namespace citadel::uikit
