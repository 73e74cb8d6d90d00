/*
 * Looks up scrambled strings by number through two static maps: one receives all stored values
 * when the resource is parsed, the other gains a decoded text whenever a new number is asked for.
 * Init uses that lookup to name a scene object, whose component records itself as the instance on
 * waking. The lookup is static and needs no instance, which is why Init can call it before the
 * object exists.
 */
#include "crypto/LoadEncString.h"

#include "crypto/StringKey.h"
#include "diagnostics/Logger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScriptError.h"

namespace {

// The resource's name; the content constants call it APP_STRING_KEY.
constexpr std::string_view kResourceName = "StringKey";
constexpr std::int32_t kObjectNameIndex = 80;

citadel::engine::Handle<LoadEncString> g_instance;
bool g_initDone = false;

}  // namespace

std::map<std::int32_t, std::string> LoadEncString::StringKEY_dic;
std::map<std::int32_t, std::string> LoadEncString::StringTransKEY_dic;
bool LoadEncString::StringKeyInit = false;

LoadEncString* LoadEncString::Instance() { return g_instance.Get(); }

void LoadEncString::Init() {
    if (g_initDone) return;
    // Set before the work, so later calls return at once even if creating the object throws.
    g_initDone = true;
    std::string name = "LoadEncString";
    try {
        name = GetStringKeyByIndex(kObjectNameIndex);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("LoadEncString.Init: ") + e.what());
    }
    auto* go = citadel::engine::GameObject::Create(name);
    KeepAcrossLoads(go);
    go->AddComponent<LoadEncString>();
}

void LoadEncString::Awake() { g_instance = this; }

void LoadEncString::OnDestroy() {
    // Another component may have registered since, so only the current holder clears the handle.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void LoadEncString::_LoadResource() {
    StringKEY_dic.clear();
    StringTransKEY_dic.clear();
    // Marked first: a missing or damaged resource is not read again per call.
    StringKeyInit = true;
    const auto resource = citadel::engine::Resources::Load(kResourceName);
    // If parsing throws, the map stays empty and the flag stays set, so later lookups throw "no
    // string under" instead of parsing again.
    if (resource) StringKEY_dic = citadel::crypto::ParseStringKeyList(resource->text());
}

std::string LoadEncString::GetStringKeyByIndex(std::int32_t idx) {
    if (!StringKeyInit) _LoadResource();
    if (const auto done = StringTransKEY_dic.find(idx); done != StringTransKEY_dic.end()) return done->second;
    const auto stored = StringKEY_dic.find(idx);
    if (stored == StringKEY_dic.end())
        throw citadel::ScriptError("GetStringKeyByIndex: no string under " + std::to_string(idx));
    // Decoding comes before the emplace, so a damaged value is never kept and throws again on the
    // next request.
    std::string text = citadel::crypto::DecodeStringKeyValue(stored->second, citadel::crypto::StringKeyXorKey());
    return StringTransKEY_dic.emplace(idx, std::move(text)).first->second;
}

void LoadEncString::ResetForTests() {
    StringKEY_dic.clear();
    StringTransKEY_dic.clear();
    StringKeyInit = false;
    g_initDone = false;
}
