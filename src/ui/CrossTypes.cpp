/*
 * Keeps the process-wide table that turns a type name into a CrossType, which can test a component
 * and perhaps add one. Short names live in an ordered list whose entries may still lack a type;
 * further types are kept in a map by full name. Find reads only the list, while ByFullName tries
 * the filled entries first and then the map. Fill completes a late slot, Add appends a short name,
 * and Declare writes to the map. Returned pointers refer into this storage, so their lifetime
 * depends on later changes to it.
 */
#include "ui/CrossTypes.h"

#include <map>
#include <optional>

#include "diagnostics/Logger.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Renderer.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/TableLayout.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/UIButtonControl.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UISliderControl.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/UIToggleControl.h"
#include "platform/ui/UIWidget.h"
#include "ui/LuaPanel.h"
#include "ui/LuaUIEventListener.h"

namespace Core::Utilities {

namespace {

using namespace citadel::engine;
namespace uikit = citadel::uikit;

// The key is the short name and can differ from the type's full name, as for LuaUIEventListener.
struct Entry {
    std::string key;
    std::optional<CrossType> type;  // empty: a late slot
};

struct Registry {
    std::vector<Entry> entries;
    // std::less<> lets ByFullName search with a string_view without building a string.
    std::map<std::string, CrossType, std::less<>> declared;  // by full name
};

Entry Late(std::string key) { return {std::move(key), std::nullopt}; }

template <class T>
Entry Built(std::string key, std::string fullName, bool addable = true) {
    return {std::move(key), CrossType::Of<T>(std::move(fullName), addable)};
}

// The thirty, in their order; the late ones are filled by the parts of the
// client that build their types.
std::vector<Entry> BuiltIn() {
    // Keys() reports this order, so moving a line changes what callers see. Seven of the entries
    // are late slots.
    std::vector<Entry> e;
    e.push_back(Built<uikit::UILabel>("UILabel", "UILabel"));
    e.push_back(Built<uikit::UISprite>("UISprite", "UISprite"));
    e.push_back(Built<uikit::UIButtonControl>("UIButtonControl", "UIButtonControl"));
    e.push_back(Built<uikit::UIToggleControl>("UIToggleControl", "UIToggleControl"));
    e.push_back(Built<uikit::UITexture>("UITexture", "UITexture"));
    e.push_back(Built<uikit::UITextField>("UITextField", "UITextField"));
    e.push_back(Late("UIScrollView"));
    e.push_back(Built<uikit::UIPanel>("UIPanel", "UIPanel"));
    e.push_back(Built<TrailRenderer>("TrailRenderer", "TrailRenderer"));
    e.push_back(Built<uikit::UISliderControl>("UISliderControl", "UISliderControl"));
    e.push_back(Built<uikit::UIScrollBarControl>("UIScrollBarControl", "UIScrollBarControl"));
    e.push_back(Built<uikit::TweenTrigger>("TweenTrigger", "TweenTrigger"));
    e.push_back(Built<uikit::TableLayout>("TableLayout", "TableLayout"));
    e.push_back(Built<uikit::UIDragScrollForwarder>("UIDragScrollForwarder", "UIDragScrollForwarder"));
    e.push_back(Built<PostEffectLayer>("PostEffectLayer", "PostEffectLayer"));
    e.push_back(Late("ScreenText"));
    e.push_back(Late("ScreenImage"));
    e.push_back(Late("ScreenButton"));
    // Addable like the others, but its add function returns the object's existing transform
    // instead of creating one.
    e.push_back(Built<Transform>("Transform", "Transform"));
    e.push_back(Built<Common::LuaUIEventListener>("LuaUIEventListener", "Core.Common.LuaUIEventListener"));
    e.push_back(Late("MyUICenterOnChild"));
    e.push_back(Built<BoxCollider>("BoxCollider", "BoxCollider"));
    e.push_back(Late("Avtar"));
    e.push_back(Built<Animator>("Animator", "Animator"));
    e.push_back(Built<uikit::TextLines>("TextLines", "TextLines"));
    e.push_back(Built<uikit::ScaleTween>("ScaleTween", "ScaleTween"));
    e.push_back(Built<AudioSource>("AudioSource", "AudioSource"));
    e.push_back(Built<MeshRenderer>("MeshRenderer", "MeshRenderer"));
    e.push_back(Built<MeshHolder>("MeshHolder", "MeshHolder"));
    e.push_back(Late("ParticleSystemClipperTwo"));
    return e;
}

template <class T>
void DeclareIn(std::map<std::string, CrossType, std::less<>>& declared, std::string fullName, bool addable = true) {
    // The name is copied into both arguments, not moved, because their evaluation order is
    // unspecified and a move could leave the other one empty.
    declared.insert_or_assign(fullName, CrossType::Of<T>(fullName, addable));
}

// Types scripts may name by full name that are not among the thirty.
std::map<std::string, CrossType, std::less<>> BuiltInDeclared() {
    std::map<std::string, CrossType, std::less<>> d;
    DeclareIn<Camera>(d, "Camera");
    // Not addable: `add` stays empty, so callers must test it before calling. Matching still
    // works, and it uses dynamic_cast, so components of derived classes match as well.
    DeclareIn<Renderer>(d, "Renderer", false);
    DeclareIn<SkinnedMeshRenderer>(d, "SkinnedMeshRenderer");
    DeclareIn<ParticleSystem>(d, "ParticleSystem");
    DeclareIn<ParticleSystemRenderer>(d, "ParticleSystemRenderer");
    DeclareIn<LineRenderer>(d, "LineRenderer");
    DeclareIn<uikit::UIWidget>(d, "UIWidget");
    DeclareIn<uikit::GridLayout>(d, "GridLayout");
    // Matches LuaPanel components too, since LuaPanel derives from LuaBehaviour.
    DeclareIn<Common::LuaBehaviour>(d, "Core.Common.LuaBehaviour");
    DeclareIn<Common::LuaPanel>(d, "Core.Common.LuaPanel");
    return d;
}

Registry& Instance() {
    // Built on first use, so calls made during static initialisation of other units find it ready.
    static Registry registry{BuiltIn(), BuiltInDeclared()};
    return registry;
}

// A linear search over exact, case-sensitive names. The pointer is good only until the entry list
// grows or is reset.
Entry* EntryOf(std::string_view key) {
    for (Entry& entry : Instance().entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

}  // namespace

std::vector<std::string> CrossTypes::Keys() {
    std::vector<std::string> keys;
    for (const Entry& entry : Instance().entries) keys.push_back(entry.key);
    return keys;
}

bool CrossTypes::Contains(std::string_view shortName) { return EntryOf(shortName) != nullptr; }

// The result points into the entry vector: look it up again after Add or Reset rather than keeping
// it.
const CrossType* CrossTypes::Find(std::string_view shortName) {
    const Entry* entry = EntryOf(shortName);
    if (!entry) return nullptr;
    if (!entry->type) {
        Logger::LogWarning("[UIUtil] component type {0} is not in this client yet", std::string(shortName));
        return nullptr;
    }
    return &*entry->type;
}

bool CrossTypes::Fill(std::string_view shortName, CrossType type) {
    Entry* entry = EntryOf(shortName);
    // An unset type is refused as well, since storing it would mark the slot as filled with
    // nothing able to match. A filled slot is never replaced; only Reset empties it.
    if (!entry || entry->type || !type.IsSet()) return false;
    entry->type = std::move(type);
    return true;
}

bool CrossTypes::Add(std::string shortName, CrossType type) {
    // A late slot already counts as listed, so Add cannot complete it; that takes Fill.
    if (EntryOf(shortName) || !type.IsSet()) return false;
    Instance().entries.push_back({std::move(shortName), std::move(type)});
    return true;
}

const CrossType* CrossTypes::ByFullName(std::string_view fullName) {
    for (const Entry& entry : Instance().entries)
        if (entry.type && entry.type->fullName == fullName) return &*entry.type;
    const auto& declared = Instance().declared;
    const auto it = declared.find(fullName);
    return it == declared.end() ? nullptr : &it->second;
}

// Declaring a name again replaces the earlier type, unlike Fill and Add. A filled entry with the
// same full name still wins in ByFullName.
void CrossTypes::Declare(CrossType type) {
    if (!type.IsSet()) return;
    // Copied out first, because `type` itself is moved in the same call.
    std::string name = type.fullName;
    Instance().declared.insert_or_assign(std::move(name), std::move(type));
}

// Slots filled since start-up become empty again and added or declared types are dropped, so
// whoever filled a slot must call Fill again.
void CrossTypes::Reset() {
    Instance().entries = BuiltIn();
    Instance().declared = BuiltInDeclared();
}

}  // namespace Core::Utilities
