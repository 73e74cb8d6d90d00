/*
 * Dresses and animates a character: clips come from a cache shared by all avatars, and body parts
 * are merged onto one skeleton. PlayAnimation goes through PreLoadAnim, which finds a clip
 * installed or cached, or starts a load; _OnAnimationLoaded then caches and installs it, and plays
 * it if the avatar still waits for that name. _playLoadingAnim holds the awaited name, currActName
 * the one playing, _lastAnimationName the one asked for while hidden. SetAnimation must come
 * before clips can load, and SetSkeleton before Generate.
 */
#include "characters/Avtar.h"

#include <algorithm>

#include "assets/AssetManager.h"
#include "assets/BundleCatalogue.h"
#include "assets/BundleCfg.h"
#include "diagnostics/Logger.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SkinCombine.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/model/Model.h"

using citadel::ScriptError;
using citadel::engine::Animator;
using citadel::engine::EngineLog;
using citadel::engine::GameObject;
using citadel::engine::SkinnedMeshRenderer;
using citadel::engine::Transform;
using GameFramework::AssetManager;

namespace {

// The clips of every type, and how many avatars and scripts use each type.
struct ClipCache {
    // The std::less<> comparator lets CachedClipNames look a type up by string_view without
    // building a string.
    std::map<std::string, Avtar::ClipMap, std::less<>> allAimation;
    // Kept apart from the clips, so a type's count outlives the clearing of its clips.
    std::map<std::string, int, std::less<>> animationCount;
};

ClipCache& Cache() {
    static ClipCache cache;
    return cache;
}

AssetManager& Manager() {
    AssetManager* manager = AssetManager::Instance();
    // Thrown where a load or a reference cannot be skipped; GetAnimation and Clear ask Instance()
    // themselves and cope with none.
    if (!manager) throw ScriptError("Avtar: there is no asset manager to load clips with");
    return *manager;
}

bool Contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

void Remove(std::vector<std::string>& list, std::string_view name) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
}

// What a state lasts in seconds at its own speed (0 when it has no clip).
float StateLength(const citadel::engine::PlayingState& state) {
    // A length of 3 at speed 2 lasts 1.5 seconds; a speed of zero or less leaves the length
    // undivided.
    return state.speed > 0.0f ? state.length / state.speed : state.length;
}

}  // namespace

void Avtar::SkinMeshInfo::Clear() {
    skinMeshName.clear();
    materials.clear();
    mesh.reset();
    bonesName.clear();
}

std::string Avtar::_GetAnimationPath(std::string_view type, std::string_view animName) {
    return "Animations/" + std::string(type) + "/Animation/" + std::string(animName);
}

// ---- the shared clip cache ------------------------------------------------------------

Avtar::ClipPtr Avtar::ClipOf(const citadel::bundle::AssetPtr& asset, std::string_view animName) {
    if (!citadel::bundle::Alive(asset)) return nullptr;
    const auto model = asset->model();
    if (!model) return nullptr;
    if (auto clip = model->FindClip(animName)) return clip;
    // A lone clip serves under whatever name was asked for; among several, a wrong name gives
    // nullptr rather than a guess.
    return model->clips.size() == 1 ? model->clips.front() : nullptr;
}

Avtar::ClipPtr Avtar::GetAnimation(const std::string& type, const std::string& animName) {
    ClipMap& clips = Cache().allAimation[type];
    if (const auto it = clips.find(animName); it != clips.end()) return it->second;
    AssetManager* manager = AssetManager::Instance();
    const std::string path = _GetAnimationPath(type, animName);
    // An asset not loaded yet ends the lookup here; PreLoadAnim then starts the asynchronous load.
    if (!manager || !manager->IsAssetLoaded(path)) return nullptr;
    // The fetch takes a reference whatever it finds; the cache takes its own.
    const ClipPtr clip = ClipOf(manager->GetAsset(path), animName);
    if (clip) SaveAnimation(type, animName, clip);
    // Given back only after SaveAnimation took the cache's own reference, so a cached clip's
    // bundle is held throughout: one from the fetch, two after the save, one from here on.
    manager->ReleaseAsset(path);
    return clip;
}

void Avtar::SaveAnimation(const std::string& type, const std::string& animName, ClipPtr animClip) {
    ClipMap& clips = Cache().allAimation[type];
    // Checked before the reference is taken: Clear releases one per map entry, so a second one for
    // the same name would never go back.
    if (clips.count(animName) || !animClip) return;
    // Manager() may throw, and at this point no entry has been added that would lack its
    // reference.
    Manager().RetainAsset(_GetAnimationPath(type, animName), 1);
    clips.emplace(animName, std::move(animClip));
}

void Avtar::RetainAnimation(const std::string& type, int num) { Cache().animationCount[type] += num; }

// The count may drop below zero, as for a type never retained; Clear(false) treats that like zero.
void Avtar::ReleaseAnimation(const std::string& type, int num) { Cache().animationCount[type] -= num; }

int Avtar::GetAnimationCount(const std::string& type) {
    const auto& counts = Cache().animationCount;
    const auto it = counts.find(type);
    return it == counts.end() ? 0 : it->second;
}

void Avtar::Clear(bool force) {
    ClipCache& cache = Cache();
    std::size_t released = 0;
    for (auto it = cache.allAimation.begin(); it != cache.allAimation.end();) {
        if (force || GetAnimationCount(it->first) <= 0) {
            released += it->second.size();
            // The references go back while the entry still exists, since the key is needed to
            // rebuild each bundle path.
            Clear(it->first, it->second);
            it = cache.allAimation.erase(it);
        } else {
            ++it;
        }
    }
    if (force) {
        cache.allAimation.clear();
        cache.animationCount.clear();
    }
    if (released > 0) Logger::Log("Avtar.Clear: {0} cached clips gave back their bundle references", released);
}

// Drops the type's clips whatever its user count says, and leaves the count as it is.
void Avtar::Clear(const std::string& type) {
    auto& all = Cache().allAimation;
    const auto it = all.find(type);
    if (it == all.end()) return;
    Clear(type, it->second);
    all.erase(it);
}

void Avtar::Clear(const std::string& type, ClipMap& animations) {
    // Without a manager there is nothing to give references back to, and the map is still emptied.
    AssetManager* manager = AssetManager::Instance();
    if (manager)
        for (const auto& [name, clip] : animations) manager->ReleaseAsset(_GetAnimationPath(type, name));
    animations.clear();
}

std::vector<std::string> Avtar::CachedClipNames(std::string_view type) {
    std::vector<std::string> names;
    const auto& all = Cache().allAimation;
    if (const auto it = all.find(type); it != all.end())
        for (const auto& entry : it->second) names.push_back(entry.first);
    return names;
}

bool Avtar::InitBoxCollider(citadel::engine::Renderer* r) {
    if (!r || !r->gameObject()->activeInTree()) return false;
    // An existing collider is kept as it is, even if its size differs from the bounds.
    if (r->gameObject()->GetComponent<citadel::engine::BoxCollider>()) return true;
    const auto box = r->bounds();
    // Extents shorter than 0.00001 count as no size.
    if (box.extents().squaredMagnitude() < 1e-10f) return false;
    auto* collider = r->gameObject()->AddComponent<citadel::engine::BoxCollider>();
    if (!collider) return false;
    // The center is stored as an offset: bounds centered at x 5 on an object at x 3 give 2.
    collider->center = box.center - r->transform()->position();
    collider->size = box.size;
    return true;
}

// ---- per avatar -----------------------------------------------------------------------

Avtar::Avtar() = default;
Avtar::~Avtar() = default;

void Avtar::SetAnimation(Animator* animator, const std::string& type) {
    // Repeating the same pair must not touch the user count or the installed names.
    if (animator == _animator.Get() && _type == type) return;
    // An avatar counts once for its type. With a new animator and the same type, this and the
    // retain below cancel out.
    if (_type) ReleaseAnimation(*_type, 1);
    _animator = citadel::engine::Handle<Animator>(animator);
    // An override layer already on the animator is reused; otherwise the cast gives nullptr and
    // the controller is wrapped below.
    _controller = animator ? std::dynamic_pointer_cast<citadel::engine::OverrideLayer>(animator->controller()) : nullptr;
    if (_type != type) {
        // Loads under way belong to the old type: they still cache their
        // clips there, but nothing of theirs is installed or played here.
        loadingAnimList.clear();
        _playLoadingAnim.clear();
    }
    // Set before the preload at the end, which reads _type to build its path.
    _type = type;
    RetainAnimation(type, 1);
    // The names recorded belonged to the previous setup, so each clip is installed again when next
    // asked for.
    _cachedClipNameList.clear();
    if (!_controller && animator) {
        auto base = animator->controller();
        if (!base) base = std::make_shared<citadel::engine::AnimationController>();
        _controller = std::make_shared<citadel::engine::OverrideLayer>(std::move(base));
        animator->SetController(_controller);
    }
    // Loaded ahead because a failed load falls back to it; types without such a bundle are not
    // asked, which avoids a certain failure.
    if (GameFramework::BundleCfg::HasBundle(GameFramework::ToLowerPath(_GetAnimationPath(type, "stand")))) PreLoadAnim("stand");
}

bool Avtar::PreLoadAnim(const std::string& name) {
    if (errorActName == name) {
        // A failed name is refused three times; the third refusal forgets the failure, so the
        // fourth call may load again.
        if (++_errorCount >= 3) {
            _errorCount = 0;
            errorActName.reset();
        }
        return false;
    }
    // Its load is under way and will play it on arrival. A caller that wants it played at once
    // must clear _playLoadingAnim first.
    if (name == _playLoadingAnim) return false;
    if (_IsInstalled(name)) return true;
    if (!_type) return false;
    const std::string type = *_type;
    if (ClipPtr clip = GetAnimation(type, name)) {
        _Install(name, std::move(clip));
        return true;
    }
    // Reached when a later request took over _playLoadingAnim while this load was still running; a
    // second load is not started.
    if (Contains(loadingAnimList, name)) return false;
    // Both are recorded before the request, so a callback that ran at once would find them.
    _playLoadingAnim = name;
    loadingAnimList.push_back(name);
    // A handle rather than the bare pointer, since the avatar may be destroyed before the load
    // ends.
    const citadel::engine::Handle<Avtar> self(this);
    Manager().GetAssetAsync(_GetAnimationPath(type, name),
                            [self, type, name](citadel::bundle::AssetPtr asset) {
                                if (Avtar* avatar = self.Get()) {
                                    avatar->_OnAnimationLoaded(type, name, asset);
                                    return;
                                }
                                // The avatar is gone: the clip is still worth
                                // caching, and the load's reference goes back.
                                if (ClipPtr clip = ClipOf(asset, name)) SaveAnimation(type, name, clip);
                                if (asset) Manager().ReleaseAsset(_GetAnimationPath(type, name));
                            });
    return false;
}

void Avtar::_OnAnimationLoaded(const std::string& type, const std::string& name, const citadel::bundle::AssetPtr& asset) {
    // False also once _type is empty, so a late answer then only feeds the cache.
    const bool current = _type == type;
    // After a type change the list was emptied, and the same name in it now would stand for a load
    // of the new type.
    if (current) Remove(loadingAnimList, name);
    ClipPtr clip = ClipOf(asset, name);
    // A request answered with an asset holds one reference, also when the
    // asset is no clip; a failed one holds none.
    if (clip) SaveAnimation(type, name, clip);
    if (asset) Manager().ReleaseAsset(_GetAnimationPath(type, name));
    if (!current) return;
    if (!clip) {
        // Makes PreLoadAnim refuse the name for its next three calls. If "stand" itself failed,
        // the fallback below is refused too, so it cannot load in a loop.
        errorActName = name;
        // Another animation asked for since then keeps its turn; only the awaited one falls back.
        if (_playLoadingAnim == name) {
            _playLoadingAnim.clear();
            EngineLog::Log(type + "  " + name + "  anim  error");
            PlayAnimation("stand");
        }
        return;
    }
    // The clip stays cached in these cases, so a later PreLoadAnim can install it without a load.
    if (!_animator || !_controller || _IsInstalled(name)) return;
    _Install(name, std::move(clip));
    if (_playLoadingAnim == name) {
        // Cleared before playing, because PreLoadAnim returns false for the name still held here.
        _playLoadingAnim.clear();
        PlayAnimation(name);
    }
}

void Avtar::_Install(const std::string& name, ClipPtr clip) {
    if (_controller) _controller->Install(name, std::move(clip));
    if (!_IsInstalled(name)) _cachedClipNameList.push_back(name);
}

bool Avtar::_IsInstalled(std::string_view name) const { return Contains(_cachedClipNameList, name); }

bool Avtar::PlayAnimation(const std::string& name) {
    // False does not always mean refused: if a load was started, the clip plays when it arrives.
    if (!PreLoadAnim(name)) return false;
    // A clip still loading for an earlier request will be installed but no longer interrupts this
    // one.
    _playLoadingAnim.clear();
    if (gameObject()->activeInTree()) {
        _lastAnimationName.reset();
        if (Animator* animator = _animator.Get()) {
            animator->Play(name, 0, 0.0f);
            // Advances by no time before the state is read, so the length and loop flag below are
            // those of the clip just started.
            animator->Advance(0.0f);
            const auto state = animator->CurrentState();
            currActLength = state ? StateLength(*state) : 0.0f;
            currActLoop = state && state->loop;
        }
        currActName = name;
        startPlayTime = citadel::engine::Time::time();
    } else {
        // Nothing plays while hidden; the name waits for OnEnable, and clearing currActName lets
        // GetCurAnimationName report it.
        _lastAnimationName = name;
        currActName.reset();
    }
    return true;
}

std::optional<std::string> Avtar::GetCurAnimationName() const {
    if (currActName) return currActName;
    if (!gameObject()->activeInTree()) return _lastAnimationName;
    return std::nullopt;
}

// Changes only the renderer as it is now; the next Generate applies _skinQuality, taken from the
// last part added.
void Avtar::SetBoneQuality(citadel::engine::BonesPerVertex quality) {
    if (GameObject* skeleton = _skeleton.Get())
        if (auto* renderer = skeleton->GetComponent<SkinnedMeshRenderer>()) renderer->SetQuality(quality);
}

void Avtar::SetSkeleton(GameObject* skeleton) {
    if (!skeleton) throw ScriptError("Avtar.SetSkeleton: the skeleton is missing");
    _skeleton = citadel::engine::Handle<GameObject>(skeleton);
    // Collected once as handles: bones added later are unknown until SetSkeleton runs again, and
    // destroyed ones are skipped by _LiveChildTs.
    _allChildTs.clear();
    for (Transform* t : citadel::engine::CollectHierarchy(skeleton->transform())) _allChildTs.emplace_back(t);
}

void Avtar::ChangeSkinnedMesh(const std::string& name, GameObject* partModel, bool generate) {
    if (!partModel) throw ScriptError("Avtar.ChangeSkinnedMesh: the part model of \"" + name + "\" is missing");
    // A part of the same name is replaced, not doubled. It is already gone if the renderer check
    // below throws.
    RemoveSkinMeshInfo(name, false);
    const auto* renderer = partModel->GetComponentInChildren<SkinnedMeshRenderer>(true);
    if (!renderer)
        throw ScriptError("Avtar.ChangeSkinnedMesh: \"" + partModel->name() + "\" has no skinned mesh renderer");
    SkinMeshInfo info;
    info.skinMeshName = name;
    info.mesh = renderer->sharedMesh();
    info.materials = renderer->sharedMaterials();
    // A null bone still takes a place in the list, so the bones after it keep the index the mesh
    // uses for them.
    for (const Transform* bone : renderer->bones()) info.bonesName.push_back(bone ? bone->name() : std::string());
    _skmrInfos.push_back(std::move(info));
    _skinQuality = renderer->quality();
    if (generate) Generate();
}

void Avtar::RemoveSkinMeshInfo(const std::string& name, bool generate) {
    const auto it = std::find_if(_skmrInfos.begin(), _skmrInfos.end(),
                                 [&](const SkinMeshInfo& info) { return info.skinMeshName == name; });
    // An unknown name changes nothing, so no new mesh is built even with generate.
    if (it == _skmrInfos.end()) return;
    it->Clear();
    _skmrInfos.erase(it);
    if (generate) Generate();
}

std::vector<Transform*> Avtar::_LiveChildTs() const {
    std::vector<Transform*> live;
    for (const auto& t : _allChildTs)
        if (Transform* transform = t.Get()) live.push_back(transform);
    return live;
}

void Avtar::Generate() {
    // With no parts left the renderer keeps what it shows.
    if (IsDestroyed() || _skmrInfos.empty()) return;
    GameObject* skeleton = _skeleton.Get();
    if (!skeleton) throw ScriptError("Avtar.Generate: no skeleton (call SetSkeleton first)");
    auto* target = skeleton->GetComponent<SkinnedMeshRenderer>();
    if (!target) target = skeleton->AddComponent<SkinnedMeshRenderer>();
    if (!target) return;

    std::vector<citadel::engine::SkinnedPart> parts;
    for (const SkinMeshInfo& info : _skmrInfos) parts.push_back({info.mesh, info.bonesName, info.materials});
    auto combined = citadel::engine::CombineSkinnedParts(parts, _LiveChildTs());
    _missingBones = combined.missingBones;
    for (const std::string& missing : _missingBones) EngineLog::Log("no find :" + missing);

    // Must run before _combinedMesh is replaced, because it recognises the old mesh on the
    // renderer by comparing with it.
    _DropCombinedMesh();
    // A part's own mesh refers to bones by position, so it fits only a complete bone list; with a
    // bone missing even a single part uses the combined mesh.
    if (_skmrInfos.size() == 1 && _missingBones.empty()) {
        // One whole part shows its own mesh; its bones are the skeleton's.
        target->SetSharedMaterials(_skmrInfos.front().materials);
        target->SetBones(combined.bones);
        target->SetSharedMesh(_skmrInfos.front().mesh);
    } else {
        _combinedMesh = combined.mesh;
        target->SetSharedMaterials(std::move(combined.materials));
        target->SetBones(combined.bones);
        target->SetSharedMesh(_combinedMesh);
    }
    target->SetQuality(_skinQuality);
    target->SetUpdateWhenOffscreen(false);
}

void Avtar::_DropCombinedMesh() {
    if (!_combinedMesh) return;
    if (GameObject* skeleton = _skeleton.Get())
        if (auto* renderer = skeleton->GetComponent<SkinnedMeshRenderer>())
            if (renderer->sharedMesh() == _combinedMesh) renderer->SetSharedMesh(nullptr);
    _combinedMesh.reset();
}

void Avtar::OnEnable() {
    if (onEnable) onEnable();
    // PlayAnimation sets one of these names and clears the other; the one asked for while hidden
    // goes first.
    const std::optional<std::string>& replay = _lastAnimationName ? _lastAnimationName : currActName;
    if (enableReplay && replay && _animator) {
        // Copied because PlayAnimation resets _lastAnimationName, which would leave a reference
        // into it dangling.
        const std::string name = *replay;
        PlayAnimation(name);
        return;
    }
    // Reached with replay off: what was playing goes on from its elapsed time instead of starting
    // over.
    if (_animator && currActName) _Resume();
    if (_lastAnimationName) {
        const std::string name = *_lastAnimationName;
        PlayAnimation(name);
    }
}

void Avtar::_Resume() {
    Animator* animator = _animator.Get();
    float normalized = 0.0f;
    // A 2 second clip started at 10 and shown again at 11.5 resumes at 0.75; from 12 on it stays
    // at 1, its end. Looping clips, and those of no length, start at 0.
    if (!currActLoop && currActLength > 0.0f) {
        const float elapsed = std::clamp(citadel::engine::Time::time() - startPlayTime, 0.0f, currActLength);
        normalized = elapsed / currActLength;
    }
    const int layer = animator->LayerOf(*currActName);
    // The animator no longer has a state of this name, so there is nothing to resume.
    if (layer < 0) return;
    animator->Play(*currActName, layer, normalized);
    animator->Advance(0.0f);
}

void Avtar::LateUpdate() { _CheckNextClip(); }

// Runs each frame to supply clips for states the controller enters by itself. PreLoadAnim's
// refusals keep repeated frames from starting the same load twice.
void Avtar::_CheckNextClip() {
    Animator* animator = _animator.Get();
    if (!animator || !std::dynamic_pointer_cast<citadel::engine::OverrideLayer>(animator->controller())) return;
    if (animator->InTransition(0)) {
        const auto next = animator->NextState(0);
        if (!next || next->clipSlot.empty() || _IsInstalled(next->clipSlot)) return;
        // During a transition the next clip is only fetched, not played here; if it needs a load,
        // it plays on arrival.
        PreLoadAnim(next->clipSlot);
        return;
    }
    const auto current = animator->CurrentState(0);
    // The state PlayAnimation started needs no help; only a different one may lack its clip.
    if (!currActName || !current || current->name == *currActName) return;
    if (current->clipSlot.empty() || _IsInstalled(current->clipSlot)) return;
    PlayAnimation(current->clipSlot);
}

void Avtar::OnDestroy() {
    // Balances the count taken by SetAnimation, so Clear(false) can drop the type once nobody uses
    // it.
    if (_type) ReleaseAnimation(*_type, 1);
    // Must come before _skeleton is cleared, since the renderer is reached through it.
    _DropCombinedMesh();
    for (SkinMeshInfo& info : _skmrInfos) info.Clear();
    _skmrInfos.clear();
    _skeleton = nullptr;
    _allChildTs.clear();
    _animator = nullptr;
    _controller.reset();
    _type.reset();
    // Lets go of whatever the callback had captured.
    onEnable = nullptr;
}
