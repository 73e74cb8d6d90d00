#include "net/detail/JsonText.h"

#include <nlohmann/json.hpp>

namespace GameFramework::Net {

// Invalid UTF-8 in a text is replaced rather than thrown on: a body is
// always sent.
std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace GameFramework::Net
