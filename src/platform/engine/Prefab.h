// Prefabs: object trees described in JSON (docs/prefab-format.md), decoded
// once into a dormant template and copied by Instantiate.
//
// Decoding builds the whole tree switched off and hidden from listings, so
// nothing in it awakes, is found by name or tag, or is unloaded by a scene
// load; a component's fields are read only after every object exists, so
// references inside the tree ("ref": a path from the root) resolve.
// Instantiate copies the template (Template.h): the copy wakes complete.
// Destroying the prefab destroys its template.
//
// Component types are those GameObject::RegisterComponentType knows; the
// fields of a type are read by the reader registered for it here (a type
// without a reader takes no fields). Every name in a description must be
// understood: an unknown key, type, field, layer or reference is an error,
// so a damaged or mistyped prefab is refused when it is packed, not
// half-built when it is used. Prefabs come with downloaded content, so the
// description is bounded (size, objects, depth). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

// For field readers: stores a field's value when the description has it
// (converted to the member's type), and leaves the member alone otherwise.
template <class T, class V>
void AssignIfSet(T& member, const std::optional<V>& value) {
    if (value) member = static_cast<T>(*value);
}

// The "fields" of one component in a description, as its reader sees them.
// Each accessor answers nullopt (or nullptr) when the field is absent and
// throws PrefabError when it is present with the wrong kind of value.
class PrefabFields {
public:
    std::optional<float> Number(std::string_view name) const;
    // A whole number within int32.
    std::optional<std::int32_t> Integer(std::string_view name) const;
    std::optional<bool> Boolean(std::string_view name) const;
    std::optional<std::string> Text(std::string_view name) const;
    std::optional<Vector2> Vec2(std::string_view name) const;
    std::optional<Vector3> Vec3(std::string_view name) const;
    std::optional<Vector4> Vec4(std::string_view name) const;
    // [r, g, b] or [r, g, b, a].
    std::optional<Color> Colour(std::string_view name) const;
    // [x, y, width, height].
    std::optional<Rect> Area(std::string_view name) const;
    // {"ref": "a/b"}: the object at that path from the prefab's root ("" is
    // the root itself).
    GameObject* Reference(std::string_view name) const;
    // One of the named values.
    template <class E>
    std::optional<E> Choice(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) const {
        const auto text = Text(name);
        if (!text) return std::nullopt;
        for (const auto& [key, value] : values)
            if (*text == key) return value;
        Fail(name, "\"" + *text + "\" is not one of its values");
    }

    [[noreturn]] void Fail(std::string_view name, const std::string& why) const;

    struct Source;
    explicit PrefabFields(Source& source) : _source(&source) {}

private:
    std::optional<std::vector<float>> Array(std::string_view name, std::size_t min, std::size_t max) const;

    Source* _source;
};

// Passes a field's value to `setter` of `target` when the field is present:
// the one line most field readers are made of.
template <class T, class V, class S>
void SetIfPresent(T& target, const std::optional<V>& value, S setter) {
    if (value) (target.*setter)(*value);
}

class PrefabError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefab final : public Object {
public:
    using FieldReader = std::function<void(Component&, const PrefabFields&)>;

    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxObjects = 20000;
    static constexpr int kMaxDepth = 64;

    // Registers (or replaces) the reader of a component type's fields.
    static void RegisterFields(std::string typeName, FieldReader reader);
    template <class T>
    static void RegisterFields(std::string typeName, std::function<void(T&, const PrefabFields&)> reader) {
        RegisterFields(std::move(typeName), [reader = std::move(reader)](Component& c, const PrefabFields& f) {
            reader(static_cast<T&>(c), f);
        });
    }

    // The prefab a description holds; nullptr with `error` set (what and
    // where) when it is not a valid description.
    static std::shared_ptr<Prefab> Decode(std::string_view json, std::string* error = nullptr,
                                          std::string name = {});

    ~Prefab() override;

    // A new copy of the tree (see Template.h); nullptr once destroyed.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    // The dormant template; nullptr once destroyed.
    const GameObject* root() const { return _template.Get(); }
    // Objects in the tree, the root included.
    int objectCount() const { return _objectCount; }

private:
    friend struct PrefabDecoder;
    Prefab(std::string name) : Object(std::move(name)) {}
    bool OnObjectDestroy() override;

    Handle<GameObject> _template;
    CloneRoot _root;
    int _objectCount = 0;
};

}  // namespace citadel::engine
