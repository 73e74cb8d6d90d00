// JSON text of a value, kept out of the headers that many files include.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameFramework::Net {

std::string JsonText(const nlohmann::json& value);

}  // namespace GameFramework::Net
