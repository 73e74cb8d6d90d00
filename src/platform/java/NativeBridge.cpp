/*
 * Keeps a process-wide table of named classes, plus one unnamed activity object, and routes calls
 * by name to the handlers registered there. A call passes the side check, then the class and
 * method lookups, and is logged before its handler runs; a failed check or lookup throws
 * NativeError. Changing the side wipes the table and the log, so a side must be chosen before
 * anything is registered. Messages take a separate path through engine::Messages and need no side.
 */
#include "platform/java/NativeBridge.h"

#include <memory>
#include <utility>

#include "platform/java/SimulatedDevice.h"

namespace citadel::java {
namespace {

struct BridgeState {
    NativeSide side = NativeSide::None;
    // The transparent std::less<> lets FindClass search with a string_view without building a
    // std::string.
    std::map<std::string, NativeClass, std::less<>> classes;
    NativeClass activity{""};
    std::vector<NativeCall> calls;
};

BridgeState& State() {
    static BridgeState state;
    return state;
}

void RequireNativeSide(std::string_view what) {
    if (State().side == NativeSide::None)
        throw NativeError("no native side on this platform: cannot call " + std::string(what));
}

// Logs a copy of the arguments before the handler runs, so a call whose handler throws still
// appears in Calls(), while an unknown method throws first and leaves no entry.
NativeValue Invoke(const NativeClass& owner, std::string_view method, std::vector<NativeValue> args) {
    const NativeClass::Method* found = owner.FindMethod(method);
    const std::string shownClass = owner.name().empty() ? "activity" : owner.name();
    if (!found) throw NativeError(shownClass + " has no method " + std::string(method));
    State().calls.push_back(NativeCall{owner.name(), std::string(method), args});
    return (*found)(args);
}

NativeClass& FindClass(std::string_view className) {
    auto& classes = State().classes;
    auto it = classes.find(className);
    if (it == classes.end()) throw NativeError("native class not found: " + std::string(className));
    return it->second;
}

}  // namespace

// The empty class name stands for the activity: a method "m" with two arguments gives
// "activity.m(x, y)", x and y being their Describe texts.
std::string NativeCall::ToString() const {
    std::string text = (className.empty() ? std::string("activity") : className) + "." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += Describe(args[i]);
    }
    return text + ")";
}

// A repeated name replaces the earlier handler; returning *this allows chained registrations.
NativeClass& NativeClass::StaticMethod(std::string name, Method method) {
    _methods.insert_or_assign(std::move(name), std::move(method));
    return *this;
}

NativeClass& NativeClass::StaticField(std::string name, NativeValue value) {
    _fields.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

const NativeClass::Method* NativeClass::FindMethod(std::string_view name) const {
    auto it = _methods.find(name);
    return it == _methods.end() ? nullptr : &it->second;
}

NativeValue* NativeClass::FindField(std::string_view name) {
    auto it = _fields.find(name);
    return it == _fields.end() ? nullptr : &it->second;
}

NativeSide NativeBridge::Side() { return State().side; }

// Starts from an empty table and log even when `side` is already the current one.
void NativeBridge::SetSide(NativeSide side) {
    BridgeState& state = State();
    state.side = side;
    state.classes.clear();
    state.activity = NativeClass("");
    state.calls.clear();
    // Must come after the side is set, since registrations are dropped while it is None.
    if (side == NativeSide::Simulated) InstallSimulatedDevice();
}

bool NativeBridge::HasActivity() { return State().side != NativeSide::None; }

NativeValue NativeBridge::CallActivity(std::string_view method, std::vector<NativeValue> args) {
    RequireNativeSide("activity method " + std::string(method));
    return Invoke(State().activity, method, std::move(args));
}

NativeValue NativeBridge::CallStatic(std::string_view className, std::string_view method,
                                     std::vector<NativeValue> args) {
    RequireNativeSide(std::string(className) + "." + std::string(method));
    return Invoke(FindClass(className), method, std::move(args));
}

NativeValue NativeBridge::GetStatic(std::string_view className, std::string_view field) {
    RequireNativeSide(std::string(className) + "." + std::string(field));
    NativeValue* value = FindClass(className).FindField(field);
    if (!value) throw NativeError(std::string(className) + " has no field " + std::string(field));
    return *value;
}

void NativeBridge::RegisterClass(NativeClass nativeClass) {
    if (State().side == NativeSide::None) return;
    // Copied out first because the class itself is moved from in the next statement.
    std::string name = nativeClass.name();
    State().classes.insert_or_assign(std::move(name), std::move(nativeClass));
}

void NativeBridge::RegisterActivityMethod(std::string name, NativeClass::Method method) {
    if (State().side == NativeSide::None) return;
    State().activity.StaticMethod(std::move(name), std::move(method));
}

// A reference to the live log: later calls extend it, and ClearCalls or SetSide empties it.
const std::vector<NativeCall>& NativeBridge::Calls() { return State().calls; }

void NativeBridge::ClearCalls() { State().calls.clear(); }

void NativeBridge::SendMessage(std::string objectName, std::string method, std::string message) {
    engine::Messages::SendMessage(std::move(objectName), std::move(method), std::move(message));
}

std::size_t NativeBridge::DeliverMessages() { return engine::Messages::DeliverQueued(); }

void NativeBridge::Reset() {
    SetSide(NativeSide::None);
    // SetSide leaves the message queue alone, so it is cleared separately.
    engine::Messages::Clear();
}

}  // namespace citadel::java
