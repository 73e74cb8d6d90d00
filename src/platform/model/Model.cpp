/*
 * Looks up pieces of a loaded model by name, builds the model as a tree of scene objects, and
 * merges separate skinned parts into one renderer. Instantiate first creates an object for each
 * node it reaches from the roots, then attaches meshes and bones, and last adds the animator.
 * AssembleParts works on any object tree, not on a Model, and ties bones to transforms by name.
 */
#include "platform/model/Model.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SkinCombine.h"

namespace citadel::model {

// With duplicate names the first part wins. The pointer refers into `parts`, so it dangles once
// that vector reallocates or the model is destroyed.
const ModelPart* Model::FindPart(std::string_view partName) const {
    for (const ModelPart& part : parts)
        if (part.name == partName) return &part;
    return nullptr;
}

engine::AnimationClipPtr Model::FindClip(std::string_view clipName) const {
    for (const auto& clip : clips)
        if (clip->name() == clipName) return clip;
    return nullptr;
}

int Model::FindNode(std::string_view nodeName) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == nodeName) return static_cast<int>(i);
    return -1;
}

engine::AnimationControllerPtr Model::MakeController() const {
    auto controller = std::make_shared<engine::AnimationController>(name);
    for (const auto& clip : clips) controller->AddState(clip->name(), clip);
    return controller;
}

namespace {

void PlaceNode(const ModelNode& node, engine::Transform& t) {
    t.SetLocalPosition(node.position);
    t.SetLocalRotation(node.rotation);
    t.SetLocalScale(node.scale);
}

// Needs `objects` filled for the skin's joints, as each joint index is turned into that node's
// transform. An unskinned part uses only its first material.
void AttachPart(const ModelPart& part, engine::GameObject& go, const std::vector<engine::GameObject*>& objects,
                const Model& model) {
    if (part.skin < 0) {
        go.AddComponent<engine::MeshHolder>()->SetSharedMesh(part.mesh);
        go.AddComponent<engine::MeshRenderer>()->SetSharedMaterial(part.materials.empty() ? nullptr : part.materials[0]);
        return;
    }
    auto* renderer = go.AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(part.mesh);
    renderer->SetSharedMaterials(part.materials);
    std::vector<engine::Transform*> bones;
    // Bones must keep the order of `joints`, because the mesh's skin weights refer to bones by
    // position.
    for (int joint : model.skins[static_cast<std::size_t>(part.skin)].joints)
        bones.push_back(objects[static_cast<std::size_t>(joint)]->transform());
    renderer->SetBones(bones);
    if (!bones.empty()) renderer->SetRootBone(bones.front());
}

}  // namespace

engine::GameObject* Model::Instantiate() const {
    engine::GameObject* root = engine::GameObject::Create(name);
    std::vector<engine::GameObject*> objects(nodes.size(), nullptr);
    // Parents come before children in this walk (roots first, then down).
    std::vector<int> order(roots.rbegin(), roots.rend());
    // The vector serves as a stack, so roots and children are pushed in reverse to come off in
    // file order. With roots {0, 3} and node 0 having children {1, 2}, the visits run 0, 1, 2, 3.
    while (!order.empty()) {
        const int index = order.back();
        order.pop_back();
        const ModelNode& node = nodes[static_cast<std::size_t>(index)];
        engine::GameObject* go = engine::GameObject::Create(node.name);
        engine::Transform* parent = node.parent < 0 ? root->transform()
                                                    : objects[static_cast<std::size_t>(node.parent)]->transform();
        go->transform()->SetParent(parent, false);
        PlaceNode(node, *go->transform());
        objects[static_cast<std::size_t>(index)] = go;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) order.push_back(*it);
    }
    // Parts wait for a second pass because a skin may name joints that the walk reaches after the
    // part's own node.
    for (const ModelPart& part : parts)
        AttachPart(part, *objects[static_cast<std::size_t>(part.node)], objects, *this);
    root->AddComponent<engine::Animator>()->SetController(MakeController());
    return root;
}

engine::SkinnedMeshRenderer* AssembleParts(engine::GameObject& root, std::vector<std::string>* missingBones) {
    std::vector<engine::SkinnedPart> parts;
    std::vector<engine::SkinnedMeshRenderer*> sources;
    auto* target = root.GetComponent<engine::SkinnedMeshRenderer>();
    for (auto* renderer : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        // Skipping the target keeps an earlier combined mesh from being merged into itself.
        // Sources are switched off at the end, so a second call straight after finds no part and
        // returns nullptr, leaving the target and `missingBones` as they were.
        if (renderer == target || !renderer->enabled() || !renderer->sharedMesh()) continue;
        engine::SkinnedPart part{renderer->sharedMesh(), {}, renderer->sharedMaterials()};
        // A null bone still adds an empty name, which keeps the names lined up with the mesh's
        // bone indices.
        for (const engine::Transform* bone : renderer->bones())
            part.boneNames.push_back(bone ? bone->gameObject()->name() : std::string());
        parts.push_back(std::move(part));
        sources.push_back(renderer);
    }
    if (parts.empty()) return nullptr;
    engine::CombinedSkin combined = engine::CombineSkinnedParts(parts, engine::CollectHierarchy(root.transform()));
    if (missingBones) *missingBones = std::move(combined.missingBones);
    if (!target) target = root.AddComponent<engine::SkinnedMeshRenderer>();
    target->SetSharedMesh(std::move(combined.mesh));
    target->SetSharedMaterials(std::move(combined.materials));
    target->SetBones(combined.bones);
    target->SetRootBone(combined.bones.empty() ? nullptr : combined.bones.front());
    // Without this the parts would be drawn a second time over the combined mesh.
    for (auto* renderer : sources) renderer->SetEnabled(false);
    return target;
}

}  // namespace citadel::model
