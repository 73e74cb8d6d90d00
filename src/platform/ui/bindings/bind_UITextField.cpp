/*
 * Makes UITextField usable from Lua: scripts read and write its value, insert or submit text, and
 * listen for changes and submissions. Both callback lists pass a string and have their own add and
 * remove methods.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UITextField(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = UITextField;
    // defaultText is a public member, yet it is bound as a property so that writes go through
    // SetDefaultText. characterLimit and validation are plain fields, so setting one runs no code
    // on the text already entered. shownText is kept apart from value, and like isSelected and
    // caretPosition it has no setter.
    Namespace(state, "")
        .Class<T, engine::Component>("UITextField")
        .Enum<T::Validation>("Validation", {{"None", T::Validation::None},
                                            {"Integer", T::Validation::Integer},
                                            {"Float", T::Validation::Float},
                                            {"Alphanumeric", T::Validation::Alphanumeric}})
        .Property("value", [](const T& self) { return self.value(); }, &T::SetValue)
        .Property("defaultText", [](const T& self) { return self.defaultText; }, &T::SetDefaultText)
        .Field("characterLimit", &T::characterLimit)
        .Field("validation", &T::validation)
        .Property("shownText", [](const T& self) { return self.shownText(); })
        .Property("isSelected", &T::isSelected)
        .Property("caretPosition", &T::caretPosition)
        .Property("label", &T::label, &T::SetLabel)
        .Method("Insert", &T::Insert)
        .Method("Submit", &T::Submit)
        .Method("AddOnChange", [](T& self, Callback<std::string> fn) { self.onChange.Add(std::move(fn)); })
        .Method("RemoveOnChange", [](T& self, Callback<std::string> fn) { self.onChange.Remove(fn); })
        .Method("AddOnSubmit", [](T& self, Callback<std::string> fn) { self.onSubmit.Add(std::move(fn)); })
        .Method("RemoveOnSubmit", [](T& self, Callback<std::string> fn) { self.onSubmit.Remove(fn); });
}

}  // namespace citadel::uikit
