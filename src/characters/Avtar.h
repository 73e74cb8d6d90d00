// The avatar: a character assembled from skinned body parts on one
// skeleton, and its animation clips, loaded per character type on first use.
//
// Clips of a type live in bundles of their own ("Animations/<type>/
// Animation/<clip>"). They are loaded through the asset manager, cached
// process-wide per type, and each cached clip holds exactly one bundle
// reference until Clear gives it back. Every request an avatar makes is
// balanced: the reference a load or a synchronous fetch takes is given back
// once the clip is cached, and a failed load, an asset that holds no clip or
// a load that ends after the avatar changed type (or died) never leaves one
// behind. A load remembers the type it was made for: its clip is cached
// under that type, and it is installed only when the avatar still plays it.
//
// Each avatar wraps its animator's controller in an override layer of its
// own and installs clips into it by slot name (the clip's name) before they
// play; what was asked for while the avatar was hidden plays when it is
// shown again, and a non-looping animation can resume at the elapsed
// fraction instead of restarting.
//
// Assembly (Generate): the parts' meshes become one skinned mesh on the
// skeleton's renderer, bones matched by name, the parts' bone lists one
// after another, sub-meshes kept per part with their materials. A bone name
// the skeleton lacks is logged ("no find :" and the name); its influences
// are dropped (the vertex's other bones take its weight) and every other
// bone keeps its own place in the list, so a missing bone never moves the
// vertices of the bones after it. A part whose bones are all there and
// that is the only one is shown with its own mesh. A combined mesh belongs
// to its avatar: the next Generate replaces it and the avatar's end takes
// it off the renderer, so it is freed with the avatar.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/Asset.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {
class Renderer;
}

class Avtar final : public citadel::engine::Component {
public:
    using ClipPtr = citadel::engine::AnimationClipPtr;
    using ClipMap = std::map<std::string, ClipPtr, std::less<>>;

    // One body part as it was added.
    struct SkinMeshInfo {
        std::string skinMeshName;
        std::vector<std::shared_ptr<citadel::engine::Material>> materials;  // per sub-mesh
        citadel::engine::MeshPtr mesh;
        std::vector<std::string> bonesName;  // in the order of the part's bones
        void Clear();
    };

    static constexpr const char* pathFormatAim = "Animations/{0}/Animation/{1}";
    static std::string _GetAnimationPath(std::string_view type, std::string_view animName);

    // ---- the shared clip cache ----
    // The cached clip; else, when its bundle is loaded already, the clip
    // taken from it (cached; the fetch's reference given back); else
    // nullptr (nothing is started).
    static ClipPtr GetAnimation(const std::string& type, const std::string& animName);
    // Caches `animClip` under the type and name, taking one reference on
    // its bundle; a name cached already is left as it is.
    static void SaveAnimation(const std::string& type, const std::string& animName, ClipPtr animClip);
    static void RetainAnimation(const std::string& type, int num);
    static void ReleaseAnimation(const std::string& type, int num);
    static int GetAnimationCount(const std::string& type);
    // Gives back the clips of every type nobody uses (count 0 or less), or
    // of every type with `force` (then the user counts are forgotten too).
    static void Clear(bool force);
    static void Clear(const std::string& type);
    // Gives back one reference per clip of `animations` and empties it.
    static void Clear(const std::string& type, ClipMap& animations);
    // False when the renderer's object is not active or its bounds have no
    // size; true when the object has a box collider or one was added
    // around the renderer's bounds.
    static bool InitBoxCollider(citadel::engine::Renderer* r);

    // The cached clip names of a type, in name order (empty when none).
    static std::vector<std::string> CachedClipNames(std::string_view type);
    // The clip an asset holds: the model's clip named `animName`, else its
    // only clip; nullptr when there is none (or the asset is no model).
    static ClipPtr ClipOf(const citadel::bundle::AssetPtr& asset, std::string_view animName);

    Avtar();
    ~Avtar() override;

    // ---- per avatar ----
    void SetAnimation(citadel::engine::Animator* animator, const std::string& type);
    // True when the clip is installed and can play now; false when refused
    // (failed lately, or loading) or its load was started now.
    bool PreLoadAnim(const std::string& name);
    bool PlayAnimation(const std::string& name);
    std::optional<std::string> GetCurAnimationName() const;
    void ClearCachedAnim() { _cachedClipNameList.clear(); }
    void SetEnableReplay(bool replay) { enableReplay = replay; }
    void SetBoneQuality(citadel::engine::BonesPerVertex quality);
    // Throws citadel::ScriptError for a missing skeleton.
    void SetSkeleton(citadel::engine::GameObject* skeleton);
    // Throws citadel::ScriptError when the part model has no skinned mesh
    // renderer (on itself or below it), or with `generate` and no skeleton.
    void ChangeSkinnedMesh(const std::string& name, citadel::engine::GameObject* partModel, bool generate);
    void RemoveSkinMeshInfo(const std::string& name, bool generate);
    // Throws citadel::ScriptError without a skeleton (and with parts).
    void Generate();
    std::string GetDebugInfo() const { return {}; }

    float startPlayTime = 0.0f;
    float currActLength = 0.0f;
    bool currActLoop = false;
    std::optional<std::string> currActName;
    std::optional<std::string> errorActName;
    std::vector<std::string> loadingAnimList;
    bool enableReplay = true;
    citadel::Callback<> onEnable;

    // Read access for scripts' debugging and tests.
    const std::string& playLoadingAnim() const { return _playLoadingAnim; }
    const std::vector<std::string>& cachedClipNameList() const { return _cachedClipNameList; }
    int errorCount() const { return _errorCount; }
    const std::optional<std::string>& lastAnimationName() const { return _lastAnimationName; }
    const std::optional<std::string>& type() const { return _type; }
    const std::vector<SkinMeshInfo>& skinMeshInfos() const { return _skmrInfos; }
    citadel::engine::GameObject* skeleton() const { return _skeleton.Get(); }
    citadel::engine::Animator* animator() const { return _animator.Get(); }
    const std::shared_ptr<citadel::engine::OverrideLayer>& controller() const { return _controller; }
    // The bone names the last Generate could not find.
    const std::vector<std::string>& missingBones() const { return _missingBones; }

protected:
    void OnEnable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void _OnAnimationLoaded(const std::string& type, const std::string& name, const citadel::bundle::AssetPtr& asset);
    void _Install(const std::string& name, ClipPtr clip);
    bool _IsInstalled(std::string_view name) const;
    void _Resume();
    void _CheckNextClip();
    std::vector<citadel::engine::Transform*> _LiveChildTs() const;
    void _DropCombinedMesh();

    std::string _playLoadingAnim;
    citadel::engine::BonesPerVertex _skinQuality = citadel::engine::BonesPerVertex::Auto;
    std::optional<std::string> _lastAnimationName;
    std::vector<std::string> _cachedClipNameList;
    int _errorCount = 0;
    citadel::engine::Handle<citadel::engine::GameObject> _skeleton;
    std::vector<SkinMeshInfo> _skmrInfos;
    std::vector<citadel::engine::Handle<citadel::engine::Transform>> _allChildTs;
    citadel::engine::Handle<citadel::engine::Animator> _animator;
    std::shared_ptr<citadel::engine::OverrideLayer> _controller;
    std::optional<std::string> _type;
    // The mesh the last Generate combined (nullptr when it used a part's own).
    citadel::engine::MeshPtr _combinedMesh;
    std::vector<std::string> _missingBones;
};
