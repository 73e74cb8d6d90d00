/*
 * Fills and clears the events a connection delivers, and reads a packet's body as JSON on demand.
 * NetDataEvent::Init stores the raw bytes; body() parses them at first use and keeps the result,
 * on which isError and errMsg build. Init and Clear both drop that result, so a re-used event
 * starts afresh.
 */
#include "net/Event.h"

#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "diagnostics/Logger.h"
#include "platform/engine/RegularFile.h"

namespace Common::Events {

Event::~Event() = default;
void Event::Clear() { type.reset(); }

std::string CommandTypeText(std::int32_t cmd) {
    // The cast makes a negative id print as its two's complement: -1 gives "FFFFFFFF", where a
    // signed value would print a minus sign. 70000 gives "11170", since four is only the minimum
    // width.
    return fmt::format("{:04X}", static_cast<std::uint32_t>(cmd));
}

NetDataEvent::NetDataEvent() = default;
NetDataEvent::~NetDataEvent() = default;

NetDataEvent& NetDataEvent::Init(std::int32_t cmd, std::int32_t stamp, GameFramework::Net::OptionalBytes body) {
    type = CommandTypeText(cmd);
    _stamp = stamp;
    _cmd = cmd;
    // The parsed form always belongs to the body set here: keeping an
    // earlier packet's parse would hand a re-used event the wrong value.
    _body.reset();
    body_str = std::move(body);
    return *this;
}

// _cmd and _stamp keep their old values until the next Init.
void NetDataEvent::Clear() {
    body_str.reset();
    type.reset();
    _body.reset();
}

const nlohmann::json* NetDataEvent::body() {
    // A view of the stored bytes without a copy; it is used only within this call.
    const std::string_view text = body_str ? std::string_view(reinterpret_cast<const char*>(body_str->data()),
                                                              body_str->size())
                                           : std::string_view();
    Logger::Log("body_str:{0}$", text);
    // After one successful parse, a direct change to body_str goes unseen until Init or Clear. A
    // failed parse is not kept, so each later call tries and logs again.
    if (!_body) {
        // Nesting is refused before parsing: a packet of brackets alone
        // would otherwise build a document many times its size.
        if (!citadel::engine::JsonDepthWithin(text)) {
            Logger::LogError("NetDataEvent: body of {0} nests deeper than {1}", type.value_or(""),
                             citadel::engine::kMaxJsonDepth);
            return nullptr;
        }
        nlohmann::json parsed = nlohmann::json::parse(text.empty() ? std::string_view("{}") : text, nullptr,
                                                      /*allow_exceptions=*/false);
        if (parsed.is_discarded()) {
            Logger::LogError("NetDataEvent: body of {0} is not JSON", type.value_or(""));
            return nullptr;
        }
        _body = std::make_unique<nlohmann::json>(std::move(parsed));
    }
    // The event owns the document, so the pointer ends with the next Init or Clear.
    return _body.get();
}

bool NetDataEvent::isError() {
    const nlohmann::json* value = body();
    return value && value->is_object() && value->contains("errMsg");
}

std::optional<std::string> NetDataEvent::errMsg() {
    if (!isError()) return std::nullopt;
    // isError has just succeeded through body(), so _body is set and holds the key.
    const nlohmann::json& entry = (*_body)["errMsg"];
    // An entry that is not a string is written as JSON: {"errMsg":5} gives "5".
    return entry.is_string() ? entry.get<std::string>() : entry.dump();
}

NetStatusEvent& NetStatusEvent::Init(const std::string& eventType) {
    type = eventType;
    return *this;
}

NetStatusEvent& NetStatusEvent::Init(const std::string& eventType, const std::string& msg) {
    type = eventType;
    message = msg;
    return *this;
}

}  // namespace Common::Events
