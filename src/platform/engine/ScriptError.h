// The one error type that operations called by scripts throw. The Lua binder
// catches it (and any std::exception) at the boundary and raises a Lua error
// with its message; it never crosses a Lua frame.
#pragma once

#include <stdexcept>
#include <string>

namespace citadel {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace citadel
