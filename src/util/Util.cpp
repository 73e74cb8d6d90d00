/*
 * Static helpers that sit between scripts or framework code and the engine: stored settings,
 * number conversions, time, and operations on transforms and renderers. Settings calls pass
 * through GetKey, so prefixed keys are what reaches the store. Conversions parse or round first,
 * then check the range, and throw ScriptError rather than return a substitute. Scene calls turn
 * their argument into a Target, whose transform is null for a missing or destroyed object; setters
 * then do nothing, while getters go through Require and throw.
 */
#include "util/Util.h"

#include <cmath>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "crypto/EncryptUtil.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Random.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"

using namespace citadel::engine;
using citadel::ScriptError;

const std::int64_t Util::norTime = 621355968000000000;

namespace {

SettingsStore& Settings() { return SettingsStore::Default(); }

// The result is a view into the caller's text, not a copy, and is empty when the text holds
// nothing but blanks. For " 42\n" the first kept index is 1 and the last is 2, giving a length of
// 2.
std::string_view TrimBlanks(std::string_view s) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Int uses this after a failed parse to tell a number that is too big from text that is no number.
// A sign alone does not count.
bool IsSignedDigits(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

[[noreturn]] void ThrowFormat(std::string_view what, std::string_view text) {
    throw ScriptError(fmt::format("{}: input string was not in a correct format: \"{}\"", what, text));
}

[[noreturn]] void ThrowOverflow(std::string_view what, std::string_view type) {
    throw ScriptError(fmt::format("{}: value was either too large or too small for an {}", what, type));
}

// Round half to even to `decimals` places on the double value, as the
// managed runtime's Math.Round(double, int) does for ordinary magnitudes.
double RoundHalfEven(double value, int decimals) {
    // From 1e16 upwards a double has no fractional digits left to round, and returning early also
    // keeps the multiplication below from overflowing for huge values.
    if (!std::isfinite(value) || std::fabs(value) >= 1e16) return value;
    const double scale = std::pow(10.0, decimals);
    // With 2 decimals, 0.125 becomes 12.5, goes to the even 12 and returns as 0.12, while 0.375
    // becomes 37.5, goes to 38 and returns as 0.38.
    return std::nearbyint(value * scale) / scale;
}

// For getters, which have no neutral value to return for a missing target. The name in `what`
// tells the script author which call failed.
Transform* Require(Util::Target target, const char* what) {
    if (!target.transform()) throw ScriptError(fmt::format("{}: the target is null", what));
    return target.transform();
}

constexpr std::string_view kAreaProperty = "_Area";

void SetArea(Renderer* renderer, Vector4 area) {
    // A missing renderer or a renderer without a material is skipped, so one incomplete child does
    // not stop the rest of the hierarchy.
    if (Material* material = renderer ? renderer->material() : nullptr) material->SetVector(kAreaProperty, area);
}

template <class R>
void SetAreaOnRenderers(GameObject* go, Vector4 area) {
    if (!go || !Object::IsAlive(go)) return;
    for (R* renderer : go->GetComponentsInChildren<R>()) SetArea(renderer, area);
}

void SetLayerDepthFirst(Transform* t, int layer) {
    // The loop walks a copy of the child list, so a change to the real list during the recursion
    // cannot invalidate the iteration.
    for (Transform* child : std::vector(t->children())) SetLayerDepthFirst(child, layer);
    t->gameObject()->SetLayer(layer);
}

}  // namespace

// ---- Settings ----
// A Set replaces the value and its kind in one committed write: there is no
// moment, as a delete followed by a store would leave, at which a crash
// loses the key.

std::string Util::GetKey(std::string_view key) { return "__" + std::string(key); }

bool Util::HasKey(std::string_view key) { return Settings().HasKey(GetKey(key)); }

int Util::GetInt(std::string_view key, int defalt) { return Settings().GetInt(GetKey(key), defalt); }

void Util::SetInt(std::string_view key, int value) {
    Settings().SetInt(GetKey(key), value);
    Settings().Save();
}

std::string Util::GetString(std::string_view key) { return Settings().GetString(GetKey(key)); }

void Util::SetString(std::string_view key, std::string_view value) {
    Settings().SetString(GetKey(key), value);
    Settings().Save();
}

float Util::GetFloat(std::string_view key, float defaultValue) {
    return Settings().GetFloat(GetKey(key), defaultValue);
}

void Util::SetFloat(std::string_view key, float value) {
    Settings().SetFloat(GetKey(key), value);
    Settings().Save();
}

void Util::RemoveData(std::string_view key) { Settings().DeleteKey(GetKey(key)); }

// ---- Conversions ----

std::int32_t Util::Int(double o) {
    const double rounded = std::nearbyint(o);  // the default rounding mode: halves to even
    // The range is tested after rounding and before the cast, because casting an out-of-range
    // double is undefined. 2147483647.4 rounds down and passes; 2147483647.5 rounds to 2147483648
    // and throws.
    if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) ThrowOverflow("Int", "Int32");
    return static_cast<std::int32_t>(rounded);
}

std::int32_t Util::Int(std::string_view o) {
    const std::string_view text = TrimBlanks(o);
    if (const auto value = ParseInt32(text)) return *value;
    // The parser gives no reason for a failure, so the text is looked at again: "3000000000" is
    // all digits and reports overflow, "3x" reports a format error.
    if (IsSignedDigits(text)) ThrowOverflow("Int", "Int32");
    ThrowFormat("Int", o);
}

float Util::Float(double o) {
    // Narrowing comes first, so the rounding works on the single-precision value and not on digits
    // that a float cannot hold.
    const float single = static_cast<float>(o);
    return static_cast<float>(RoundHalfEven(static_cast<double>(single), 2));
}

float Util::Float(std::string_view o) {
    const auto value = ParseDouble(TrimBlanks(o));
    if (!value) ThrowFormat("Float", o);
    return Float(*value);
}

std::int64_t Util::Long(std::string_view o) {
    std::string_view digits = o;
    // The prefix is dropped only when something follows it. A bare "0x" keeps its "x" and is
    // refused as a non-hexadecimal character in the loop.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty()) ThrowFormat("Long", o);
    std::uint64_t value = 0;
    for (const char ch : digits) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else ThrowFormat("Long", o);
        // Each digit shifts the earlier ones up by four bits: "ff" gives 15, then 15 * 16 + 15 =
        // 255. The value is unsigned so that bits pushed out by a long text are simply dropped.
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    // Tested after the loop so that a long text with a bad character reports the format error.
    // Leading zeros count as digits: 17 zeros overflow.
    if (digits.size() > 16) ThrowOverflow("Long", "Int64");
    return static_cast<std::int64_t>(value);
}

// The decimal digits are read again as hexadecimal, so 10 gives 16. A negative or fractional
// number throws, since "-" and "." are not hexadecimal digits.
std::int64_t Util::Long(double o) { return Long(FormatDouble(o)); }

std::int32_t Util::Random(std::int32_t min, std::int32_t max) { return citadel::engine::Random::Range(min, max); }

float Util::Random(float min, float max) { return citadel::engine::Random::Range(min, max); }

std::string Util::Uid(std::string_view uid) {
    const auto underscore = uid.rfind('_');
    return std::string(underscore == std::string_view::npos ? uid : uid.substr(underscore + 1));
}

std::int64_t Util::GetTime() { return Clock::UnixNowMilliseconds(); }

std::string Util::GetCurrTime() {
    const std::int64_t ms = Clock::UnixNowMilliseconds();
    // Rounds down for times before 1970 too, which keeps the millisecond part within 0 to 999: for
    // ms = -1 the second is -1 and the remainder is -1 + 1000 = 999.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, ms - seconds * 1000);
}

std::string Util::Md5Sum(const std::string& input) { return Core::Utilities::EncryptUtil::Md5Sum(input); }

void Util::ClearMemory() { Resources::UnloadUnused(); }

bool Util::NetAvailable() { return Application::networkAccess() != NetworkAccess::Offline; }

bool Util::IsWifi() {
    return Application::networkAccess() == NetworkAccess::LocalNetwork;
}

// ---- Scene shortcuts ----

Util::Target::Target(GameObject* go) : _transform(go && Object::IsAlive(go) ? go->transform() : nullptr) {}
// Liveness is checked once, here. A Target does not notice a later destruction, so it should not
// be kept beyond the call it was made for.
Util::Target::Target(Component* component)
    : _transform(component && Object::IsAlive(component) ? component->transform() : nullptr) {}

void Util::SetRotation(Target target, float x, float y, float z) {
    if (Transform* t = target.transform()) t->SetRotation(Quaternion::Euler(x, y, z));
}
void Util::SetLocalRotation(Target target, float x, float y, float z) {
    if (Transform* t = target.transform()) t->SetLocalRotation(Quaternion::Euler(x, y, z));
}
void Util::SetLocalScale(Target target, float x, float y, float z) {
    if (Transform* t = target.transform()) t->SetLocalScale({x, y, z});
}

void Util::SetPos(Target target, Vector3 pos) {
    if (Transform* t = target.transform()) t->SetPosition(pos);
}
void Util::SetPos(Target target, float x, float y, float z) { SetPos(target, Vector3(x, y, z)); }
float Util::GetPosX(Target target) { return Require(target, "GetPosX")->position().x; }
float Util::GetPosY(Target target) { return Require(target, "GetPosY")->position().y; }
float Util::GetPosZ(Target target) { return Require(target, "GetPosZ")->position().z; }

void Util::SetLocalPos(Target target, Vector3 pos) {
    if (Transform* t = target.transform()) t->SetLocalPosition(pos);
}
void Util::SetLocalPos(Target target, float x, float y, float z) { SetLocalPos(target, Vector3(x, y, z)); }
float Util::GetLocalPosX(Target target) { return Require(target, "GetLocalPosX")->localPosition().x; }
float Util::GetLocalPosY(Target target) { return Require(target, "GetLocalPosY")->localPosition().y; }
float Util::GetLocalPosZ(Target target) { return Require(target, "GetLocalPosZ")->localPosition().z; }

void Util::SetTrsTranslate(Transform* transform, float x, float y, float z) {
    // The Target is built only for its null and destroyed test; the move itself uses the pointer
    // passed in.
    if (!Target(transform).transform()) return;
    transform->SetPosition(transform->position() + transform->TransformDirection({x, y, z}));
}

void Util::RecursiveSetLayer(GameObject* obj, int layer) {
    if (Transform* t = Target(obj).transform()) SetLayerDepthFirst(t, layer);
}

void Util::RecursiveSetLayer(GameObject* obj, GameObject* parent) {
    // `parent` only supplies the layer number; the hierarchy is not changed.
    if (!parent || !Object::IsAlive(parent)) return;
    RecursiveSetLayer(obj, parent->layer());
}

std::string Util::GetNodePath(Transform* trs, Transform* target) {
    std::string path;
    // Climbs from `trs` and puts each name in front of the path so far: for root/A/B with root as
    // `target`, it goes from "B/" to "A/B/". When `trs` is `target` the path is empty.
    for (Transform* node = Require(Target(trs), "GetNodePath"); node && node != target; node = node->parent())
        path.insert(0, node->gameObject()->name() + "/");
    return path;
}

Util::Vector2 Util::UIScreenSize() {
    Vector2 size = citadel::uikit::UIRoot::screenSize();
    const auto roots = citadel::uikit::UIRoot::list();
    if (roots.empty()) return size;
    const float screenHeight = static_cast<float>(Screen::height());
    // The first root sets the scale for all. With an active height of 540 on a 1080 pixel screen r
    // is 0.5, so a width of 1921 becomes 960.5 and is raised to 961.
    const float r = static_cast<float>(roots.front()->activeHeight()) / screenHeight;
    size.x = static_cast<float>(FloatToInt32(static_cast<double>(std::ceil(size.x * r))));
    size.y = static_cast<float>(FloatToInt32(static_cast<double>(std::ceil(r * screenHeight))));
    return size;
}

Util::Vector4 Util::GetClipArea(UIPanel* panel) {
    if (!panel || !Object::IsAlive(panel)) throw ScriptError("GetClipArea: the panel is null");
    const Vector4 clip = panel->finalClipRegion();
    const citadel::uikit::UIRoot* root = panel->root();
    const Vector3 origin = root ? root->transform()->position() : Vector3();
    const Vector3 offset = panel->transform()->position() - origin;
    // The clip region holds a centre (x, y) and a size (z, w). With clip (10, 20, 200, 100),
    // offset (1, 0) and scale 0.01, left is 1 + (10 - 100) * 0.01 = 0.1, bottom -0.3, right 2.1
    // and top 0.7.
    const float s = panel->transform()->lossyScale().x;
    const float halfWidth = clip.z / 2.0f;
    const float halfHeight = clip.w / 2.0f;
    return {offset.x + (clip.x - halfWidth) * s, offset.y + (clip.y - halfHeight) * s,
            offset.x + (clip.x + halfWidth) * s, offset.y + (clip.y + halfHeight) * s};
}

void Util::SetAreaMeshRenderer(GameObject* go, float x, float y, float z, float w) {
    SetAreaOnRenderers<MeshRenderer>(go, {x, y, z, w});
}

void Util::SetAreaSkinnedMeshRenderer(GameObject* go, float x, float y, float z, float w) {
    SetAreaOnRenderers<SkinnedMeshRenderer>(go, {x, y, z, w});
}

void Util::SetAreaParticleSystem(GameObject* go, float x, float y, float z, float w) {
    if (!go || !Object::IsAlive(go)) return;
    // The search is for particle systems, and the renderer is then asked of each one; SetArea
    // copes with a null answer.
    for (ParticleSystem* system : go->GetComponentsInChildren<ParticleSystem>()) SetArea(system->renderer(), {x, y, z, w});
}

Util::Component* Util::AddComponent(GameObject* go, std::string_view assembly, std::string_view classname) {
    if (!go || !Object::IsAlive(go)) throw ScriptError("AddComponent: the game object is null");
    const std::string typeName = fmt::format("{}.{}", assembly, classname);
    Component* added = go->AddComponent(typeName);
    if (!added) throw ScriptError(fmt::format("AddComponent: no component type named \"{}\"", typeName));
    return added;
}
