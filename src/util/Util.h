// Shared helpers for framework code and scripts: the persistent settings
// under the "__" key prefix, time stamps, number conversions, an MD5 text
// digest, network reachability and scene-transform shortcuts. Every member
// is static and main-thread only; an instance carries nothing (scripts may
// still make one).
//
// Conversions and getters called with unusable input (a text that is not a
// number, a value out of range, a null target) throw citadel::ScriptError;
// setters ignore a null target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Vector.h"

namespace GameFramework {
class ForbidString;
class SensitiveString;
}  // namespace GameFramework

namespace citadel::uikit {
class UIPanel;
}

namespace citadel::engine {
class Component;
class GameObject;
class Transform;
}  // namespace citadel::engine

class Util {
public:
    using GameObject = citadel::engine::GameObject;
    using Component = citadel::engine::Component;
    using Transform = citadel::engine::Transform;
    using Vector2 = citadel::engine::Vector2;
    using Vector3 = citadel::engine::Vector3;
    using Vector4 = citadel::engine::Vector4;
    using UIPanel = citadel::uikit::UIPanel;

    // Ticks (100 ns) of 1970-01-01 00:00:00 counted from 0001-01-01: the
    // epoch of GetTime.
    static const std::int64_t norTime;

    // ---- Settings: every key is stored as GetKey(key). ----
    static std::string GetKey(std::string_view key);
    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defalt = 0);
    // Set* replace the value and save the settings to storage at once.
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static void RemoveData(std::string_view key);

    // ---- Conversions, time and digest. ----
    // A number to int32, rounding to nearest with halves to even; throws when
    // it is not finite or out of range.
    static std::int32_t Int(double o);
    // Integer text (blanks around and a sign allowed); throws on anything
    // else or on overflow.
    static std::int32_t Int(std::string_view o);
    // To single precision, then rounded to 2 decimals with halves to even.
    static float Float(double o);
    // Number text parsed first (throws when it is not one).
    static float Float(std::string_view o);
    // The text as a hexadecimal 64-bit number ("ff" is 255; an optional
    // "0x"; 16 digits wrap into the sign as two's complement); throws on a
    // text that is not hexadecimal or is longer.
    static std::int64_t Long(std::string_view o);
    // A number goes through its shortest text first ("10" is 16).
    static std::int64_t Long(double o);
    static std::int32_t Random(std::int32_t min, std::int32_t max);
    static float Random(float min, float max);
    // The text after the last "_", or `uid` when it has none.
    static std::string Uid(std::string_view uid);
    // Milliseconds since 1970-01-01 00:00:00 UTC (the injectable clock).
    static std::int64_t GetTime();
    // Local time of day, "HH:MM:SS.mmm".
    static std::string GetCurrTime();
    static std::string Md5Sum(const std::string& input);
    // Drops unreferenced engine assets.
    static void ClearMemory();
    static bool NetAvailable();
    static bool IsWifi();

    // ---- Scene shortcuts. ----
    // The target of a shortcut: a scene object or a component (a transform
    // included), standing for its transform; null or destroyed stands for
    // nothing.
    class Target {
    public:
        Target(std::nullptr_t) {}
        Target(GameObject* go);
        Target(Component* component);
        Transform* transform() const { return _transform; }

    private:
        Transform* _transform = nullptr;
    };

    static void SetRotation(Target target, float x, float y, float z);
    static void SetLocalRotation(Target target, float x, float y, float z);
    static void SetLocalScale(Target target, float x, float y, float z);
    static void SetPos(Target target, Vector3 pos);
    static void SetPos(Target target, float x, float y, float z);
    static float GetPosX(Target target);
    static float GetPosY(Target target);
    static float GetPosZ(Target target);
    static void SetLocalPos(Target target, Vector3 pos);
    static void SetLocalPos(Target target, float x, float y, float z);
    static float GetLocalPosX(Target target);
    static float GetLocalPosY(Target target);
    static float GetLocalPosZ(Target target);
    // Moves by (x, y, z) along the transform's own axes.
    static void SetTrsTranslate(Transform* transform, float x, float y, float z);
    // Every descendant first (depth first), then `obj`.
    static void RecursiveSetLayer(GameObject* obj, int layer);
    static void RecursiveSetLayer(GameObject* obj, GameObject* parent);
    // The names from just below `target` down to `trs`, each followed by
    // "/"; from the root when `target` is null (or not above `trs`).
    static std::string GetNodePath(Transform* trs, Transform* target);
    // The UI toolkit's screen size in UI units of the first UI root: with
    // r = its active height / the screen's height in pixels (single
    // precision), (ceiling(screen width x r), ceiling(r x screen height)).
    // The toolkit's screen size unchanged when there is no root.
    static Vector2 UIScreenSize();
    // The panel's clip region in force as (left, bottom, right, top) in
    // world units, measured from the world position of the UI root above it
    // (the world origin when it has none) and scaled by the panel's world x
    // scale. Throws when `panel` is null.
    static Vector4 GetClipArea(UIPanel* panel);
    // Sets the shader vector "_Area" to (x, y, z, w) on the own material of
    // every mesh renderer / skinned mesh renderer / particle-system renderer
    // of `go` and its active descendants. Null ignored.
    static void SetAreaMeshRenderer(GameObject* go, float x, float y, float z, float w);
    static void SetAreaSkinnedMeshRenderer(GameObject* go, float x, float y, float z, float w);
    static void SetAreaParticleSystem(GameObject* go, float x, float y, float z, float w);
    // Adds the component type registered as `assembly` + "." + `classname`;
    // throws when there is none or `go` is null.
    static Component* AddComponent(GameObject* go, std::string_view assembly, std::string_view classname);

    // ---- Word filters: the scripts' only way to the lists. ----
    // Refreshes list `index` when it exists; otherwise appends a new list,
    // which takes the next free index whatever `index` was, and fetches it.
    static void ReqForbidConfig(const std::string& url, int index = 0);
    // List `index` exists and has been parsed.
    static bool IsForbidConfigInit(int index = 0);
    // False when there is no list `index` (or it was never parsed).
    static bool IsStringForbid(const std::string& str, int index = 0);
    // Creates the sensitive list on first use and fetches it.
    static void ReqSensitiveConfig(const std::string& url);
    // Creates the sensitive list on first use and parses `text`; true.
    static bool InitSensitiveString(const std::string& text);
    static bool IsSensitiveConfigInit();
    // `str` masked, or unchanged while there is no sensitive list.
    static std::string ReplaceSensitiveString(const std::string& str);

    // One filter per list index, made on demand; never shrinks.
    static std::vector<std::shared_ptr<GameFramework::ForbidString>> forbidList;
    // Null until first used.
    static std::shared_ptr<GameFramework::SensitiveString> sensitiveStr;
};
