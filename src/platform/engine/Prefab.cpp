/*
 * Turns a JSON description into a switched-off object tree and copies that tree on demand. Decode
 * checks the size and outer shape, then makes two passes with PrefabDecoder: Build creates objects
 * and components and queues their fields, and ReadFields hands each queued entry to the reader
 * registered for its type. Readers see the JSON through PrefabFields, whose Source notes each name
 * found, so that leftovers can be refused. Failures in either pass travel as exceptions, which
 * Decode turns into a null result after destroying the partial tree.
 */
#include "platform/engine/Prefab.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/engine/KeptObjects.h"
#include "platform/engine/LayerMask.h"

namespace citadel::engine {

using Json = nlohmann::json;

namespace {

// Created on first use, so a type registered during static initialisation finds the map ready
// whatever the order of the source files.
std::map<std::string, Prefab::FieldReader, std::less<>>& Readers() {
    static std::map<std::string, Prefab::FieldReader, std::less<>> readers;
    return readers;
}

constexpr std::size_t kMaxNameLength = 256;

// A key that Build learns to read must be added here too, or CheckKeys refuses it first.
const std::set<std::string, std::less<>> kNodeKeys = {"name",     "active", "tag",   "layer",      "position",
                                                      "rotation", "scale",  "components", "children"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};

}  // namespace

// One component's fields while its reader runs: the JSON, where it sits
// (for messages), the tree's root (for references) and the names read.
struct PrefabFields::Source {
    const Json& fields;
    std::string where;
    GameObject* root;
    std::set<std::string, std::less<>> read;

    const Json* Find(std::string_view name) {
        const auto it = fields.find(name);
        if (it == fields.end()) return nullptr;
        // Noted as soon as it is found: a reader's asking for a field is what makes its name known
        // to ReadFields.
        read.emplace(name);
        return &*it;
    }
};

void PrefabFields::Fail(std::string_view name, const std::string& why) const {
    // Gives messages such as: root/Door.components[0] (Lamp).fields.size: a number is expected.
    throw PrefabError(_source->where + ".fields." + std::string(name) + ": " + why);
}

std::optional<float> PrefabFields::Number(std::string_view name) const {
    const Json* v = _source->Find(name);
    if (!v) return std::nullopt;
    if (!v->is_number()) Fail(name, "a number is expected");
    const double d = v->get<double>();
    if (!std::isfinite(d)) Fail(name, "a finite number is expected");
    return static_cast<float>(d);
}

std::optional<std::int32_t> PrefabFields::Integer(std::string_view name) const {
    const Json* v = _source->Find(name);
    if (!v) return std::nullopt;
    // The parser stores 3.0 as a floating-point value, so it is refused here although it is whole.
    if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        // 4294967295 fails this test and is taken by the next, which keeps its 32 bits and yields
        // -1, a mask with every bit set. -3000000000 fits neither and is refused.
        if (i >= INT32_MIN && i <= INT32_MAX) return static_cast<std::int32_t>(i);
        // Masks are often written as unsigned 32-bit values.
        if (v->is_number_unsigned() && i <= static_cast<std::int64_t>(UINT32_MAX))
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(i));
    }
    Fail(name, "a whole number within 32 bits is expected");
}

std::optional<bool> PrefabFields::Boolean(std::string_view name) const {
    const Json* v = _source->Find(name);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) Fail(name, "true or false is expected");
    return v->get<bool>();
}

std::optional<std::string> PrefabFields::Text(std::string_view name) const {
    const Json* v = _source->Find(name);
    if (!v) return std::nullopt;
    if (!v->is_string()) Fail(name, "a string is expected");
    return v->get<std::string>();
}

namespace {

// Reads an array of `min`..`max` finite numbers, or throws through `fail`.
template <class F>
std::vector<float> Numbers(const Json& v, std::size_t min, std::size_t max, F&& fail) {
    // fail has to throw: the callers index the result by the promised count without testing it
    // again.
    if (!v.is_array() || v.size() < min || v.size() > max) fail();
    std::vector<float> out;
    for (const Json& e : v) {
        if (!e.is_number() || !std::isfinite(e.get<double>())) fail();
        out.push_back(static_cast<float>(e.get<double>()));
    }
    return out;
}

}  // namespace

std::optional<std::vector<float>> PrefabFields::Array(std::string_view name, std::size_t min, std::size_t max) const {
    const Json* v = _source->Find(name);
    if (!v) return std::nullopt;
    // Equal bounds give "3", while Colour's bounds give "3 to 4".
    const std::string count = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
    return Numbers(*v, min, max, [&] { Fail(name, "an array of " + count + " numbers is expected"); });
}

std::optional<Vector2> PrefabFields::Vec2(std::string_view name) const {
    const auto n = Array(name, 2, 2);
    return n ? std::optional<Vector2>({(*n)[0], (*n)[1]}) : std::nullopt;
}

std::optional<Vector3> PrefabFields::Vec3(std::string_view name) const {
    const auto n = Array(name, 3, 3);
    return n ? std::optional<Vector3>({(*n)[0], (*n)[1], (*n)[2]}) : std::nullopt;
}

std::optional<Vector4> PrefabFields::Vec4(std::string_view name) const {
    const auto n = Array(name, 4, 4);
    return n ? std::optional<Vector4>({(*n)[0], (*n)[1], (*n)[2], (*n)[3]}) : std::nullopt;
}

std::optional<Color> PrefabFields::Colour(std::string_view name) const {
    const auto n = Array(name, 3, 4);
    // Without a fourth number alpha is 1, so [1, 0, 0] is opaque red.
    return n ? std::optional<Color>({(*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f}) : std::nullopt;
}

std::optional<Rect> PrefabFields::Area(std::string_view name) const {
    const auto n = Array(name, 4, 4);
    return n ? std::optional<Rect>({(*n)[0], (*n)[1], (*n)[2], (*n)[3]}) : std::nullopt;
}

GameObject* PrefabFields::Reference(std::string_view name) const {
    const Json* v = _source->Find(name);
    // Null means only that the field is absent; a path that leads nowhere throws instead.
    if (!v) return nullptr;
    // The order of tests matters: indexing a const JSON object by a key it lacks is undefined, so
    // contains comes before the lookup. The size test refuses extra keys beside "ref".
    if (!v->is_object() || v->size() != 1 || !v->contains("ref") || !(*v)["ref"].is_string())
        Fail(name, "a reference {\"ref\": \"path\"} is expected");
    const std::string path = (*v)["ref"].get<std::string>();
    if (path.empty()) return _source->root;
    // The path starts below the root, so a child of the root is "Door" and not "root/Door". It
    // resolves for objects anywhere in the tree because readers run after Build has finished.
    Transform* found = _source->root->transform()->Find(path);
    if (!found) Fail(name, "no object at \"" + path + "\" in the prefab");
    return found->gameObject();
}

void Prefab::RegisterFields(std::string typeName, FieldReader reader) {
    Readers()[std::move(typeName)] = std::move(reader);
}

// Builds the dormant tree of one description.
struct PrefabDecoder {
    // Points into Decode's parsed document and at components of the tree, so both must stay in
    // place until ReadFields is done.
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string where;
    };

    GameObject* root = nullptr;
    int objects = 0;
    std::vector<PendingFields> pending;

    [[noreturn]] static void Fail(const std::string& where, const std::string& why) {
        throw PrefabError(where + ": " + why);
    }

    static void CheckKeys(const Json& node, const std::set<std::string, std::less<>>& allowed,
                          const std::string& where) {
        // Must run before a node's keys are read, since the code after it takes the node to be an
        // object.
        if (!node.is_object()) Fail(where, "an object is expected");
        for (const auto& [key, value] : node.items())
            if (!allowed.count(key)) Fail(where, "unknown key \"" + key + "\"");
    }

    static std::string Name(const Json& node, const std::string& where) {
        const auto it = node.find("name");
        if (it == node.end() || !it->is_string()) Fail(where, "\"name\" must be a string");
        std::string name = it->get<std::string>();
        // A '/' separates the steps of a reference path, so a name containing one could not be
        // addressed.
        if (name.empty() || name.size() > kMaxNameLength || name.find('/') != std::string::npos)
            Fail(where, "\"name\" must be 1 to 256 characters without '/'");
        return name;
    }

    static Vector3 Triple(const Json& node, const char* key, Vector3 fallback, const std::string& where) {
        const auto it = node.find(key);
        if (it == node.end()) return fallback;
        const auto n = Numbers(*it, 3, 3, [&] { Fail(where, std::string("\"") + key + "\" must be 3 numbers"); });
        return {n[0], n[1], n[2]};
    }

    static int Layer(const Json& node, const std::string& where) {
        const auto it = node.find("layer");
        if (it == node.end()) return 0;
        if (it->is_string()) {
            const int layer = LayerMask::LayerIndex(it->get<std::string>());
            if (layer < 0) Fail(where, "no layer is named \"" + it->get<std::string>() + "\"");
            return layer;
        }
        // The kind is tested first, so the number is only fetched from an integer value.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31)
            Fail(where, "\"layer\" must be 0 to 31 or a layer name");
        return static_cast<int>(it->get<std::int64_t>());
    }

    GameObject* Build(const Json& node, Transform* parent, const std::string& where, int depth) {
        // The root is at depth 0, so a chain of 65 objects passes and the 66th fails. This also
        // bounds the recursion. Both limits are tested before the object is created.
        if (depth > Prefab::kMaxDepth) Fail(where, "the tree is deeper than " + std::to_string(Prefab::kMaxDepth));
        if (++objects > Prefab::kMaxObjects)
            Fail(where, "more than " + std::to_string(Prefab::kMaxObjects) + " objects");
        CheckKeys(node, kNodeKeys, where);
        // Name can throw, but it runs before Create. The new object is then attached or made the
        // root at once, so a later failure in the description leaves it inside the tree that
        // Decode destroys.
        GameObject* go = GameObject::Create(Name(node, where));
        if (parent) {
            go->transform()->SetParent(parent, false);
        } else {
            root = go;
            // Comes before any component or child is added, so they join a tree that is already
            // off.
            go->SetActive(false);
            go->SetObjectFlags(ObjectFlags::UnlistedUnsaved);
        }
        if (const auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean()) Fail(where, "\"active\" must be true or false");
            // The root's value is only checked here and the template stays off; Decode stores the
            // value for the copies.
            if (parent) go->SetActive(it->get<bool>());
        }
        if (const auto it = node.find("tag"); it != node.end()) {
            if (!it->is_string() || it->get<std::string>().size() > kMaxNameLength) Fail(where, "\"tag\" must be a string");
            go->SetTag(it->get<std::string>());
        }
        go->SetLayer(Layer(node, where));
        Transform* t = go->transform();
        t->SetLocalPosition(Triple(node, "position", Vector3::zero(), where));
        t->SetLocalEulerAngles(Triple(node, "rotation", Vector3::zero(), where));
        t->SetLocalScale(Triple(node, "scale", Vector3::one(), where));
        // The parent's components are queued before its children are built, so ReadFields serves a
        // parent before its children.
        AddComponents(*go, node, where);
        if (const auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(where, "\"children\" must be an array");
            for (std::size_t i = 0; i < it->size(); ++i)
                Build((*it)[i], t, where + "/" + ChildLabel((*it)[i], i), depth + 1);
        }
        return go;
    }

    static std::string ChildLabel(const Json& child, std::size_t index) {
        // The label is made before the child has been checked, so it must cope with any JSON
        // value. A nameless second child of the root is reported as root/#1.
        const auto it = child.is_object() ? child.find("name") : child.end();
        return it != child.end() && it->is_string() ? it->get<std::string>() : "#" + std::to_string(index);
    }

    void AddComponents(GameObject& go, const Json& node, const std::string& where) {
        const auto it = node.find("components");
        if (it == node.end()) return;
        if (!it->is_array()) Fail(where, "\"components\" must be an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& c = (*it)[i];
            const std::string at = where + ".components[" + std::to_string(i) + "]";
            CheckKeys(c, kComponentKeys, at);
            const auto type = c.find("type");
            if (type == c.end() || !type->is_string()) Fail(at, "\"type\" must be a string");
            const std::string typeName = type->get<std::string>();
            // "Transform" is refused like an unknown type; its values come from the node's own
            // position, rotation and scale keys.
            Component* component = typeName == "Transform" ? nullptr : go.AddComponent(typeName);
            if (!component) Fail(at, "no component type \"" + typeName + "\"");
            if (const auto e = c.find("enabled"); e != c.end()) {
                if (!e->is_boolean()) Fail(at, "\"enabled\" must be true or false");
                component->SetEnabled(e->get<bool>());
            }
            if (const auto f = c.find("fields"); f != c.end()) {
                if (!f->is_object()) Fail(at, "\"fields\" must be an object");
                // Only queued, because a field may refer to an object that is built later, such as
                // the next sibling.
                pending.push_back({component, &*f, at + " (" + typeName + ")"});
            }
        }
    }

    void ReadFields() {
        for (const PendingFields& p : pending) {
            // Made afresh for each component, with no names read yet. It lasts for one turn of the
            // loop, so a reader must not keep the PrefabFields it is given.
            PrefabFields::Source source{*p.fields, p.where, root, {}};
            const auto reader = Readers().find(p.component->TypeName());
            // Without a reader no name gets noted, so an empty "fields" passes and any entry in it
            // fails below.
            if (reader != Readers().end()) reader->second(*p.component, PrefabFields(source));
            // A reader must therefore ask for each field it accepts, even one it has no use for in
            // a given case, or a description holding that field is refused.
            for (const auto& [key, value] : p.fields->items())
                if (!source.read.count(key)) Fail(p.where, "unknown field \"" + key + "\"");
        }
    }
};

std::shared_ptr<Prefab> Prefab::Decode(std::string_view json, std::string* error, std::string name) {
    auto fail = [error](const std::string& message) -> std::shared_ptr<Prefab> {
        if (error) *error = message;
        return nullptr;
    };
    // Tested before parsing, so an oversized description costs no parsing work or memory.
    if (json.size() > kMaxBytes) return fail("prefab is larger than " + std::to_string(kMaxBytes) + " bytes");
    // The false turns parser exceptions off: bad JSON yields a discarded value instead. The
    // document must outlive the decoder's queue, which points into it.
    const Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fail("prefab is not valid JSON");
    // The contains test guards the const lookup of "prefab", and the size test refuses further
    // keys at the top.
    if (!doc.is_object() || !doc.contains("prefab") || doc["prefab"] != 1 || !doc.contains("root") || doc.size() != 2)
        return fail("prefab must be {\"prefab\": 1, \"root\": {...}}");
    PrefabDecoder decoder;
    try {
        decoder.Build(doc["root"], nullptr, "root", 0);
        decoder.ReadFields();
    } catch (const std::exception& e) {
        // The root is still null if the first node failed before its object was created.
        // Exceptions from field readers end up here too, not only PrefabError.
        if (decoder.root) Object::DestroyNow(decoder.root);
        return fail(e.what());
    }
    // Uses new because the constructor is private, out of make_shared's reach. An empty name falls
    // back to the root object's name.
    std::shared_ptr<Prefab> prefab(new Prefab(name.empty() ? decoder.root->name() : std::move(name)));
    prefab->_template = decoder.root;
    prefab->_objectCount = decoder.objects;
    const auto active = doc["root"].find("active");
    // Build has already checked that "active" is a boolean, so get cannot throw here. A missing
    // key gives active copies.
    prefab->_root = CloneRoot{active == doc["root"].end() || active->get<bool>(), ObjectFlags::None};
    return prefab;
}

Prefab::~Prefab() {
    // After OnObjectDestroy the handle reads null, so the template is not destroyed a second time.
    if (GameObject* t = _template.Get()) Object::DestroyNow(t);
}

bool Prefab::OnObjectDestroy() {
    // The prefab may still be held after its destruction, so the template goes now and not with
    // the destructor; Instantiate then answers null.
    if (GameObject* t = _template.Get()) Object::DestroyNow(t);
    KeptObjects::Drop(this);
    return true;
}

GameObject* Prefab::Instantiate(Transform* parent) const {
    const GameObject* t = _template.Get();
    // _root carries the described active state and plain flags, so the copy's root does not take
    // over the template's switched-off, unlisted state.
    return t ? engine::Instantiate(*t, parent, _root) : nullptr;
}

}  // namespace citadel::engine
