// Transform: position, rotation and scale of a GameObject, and its place in
// the hierarchy. Every GameObject has exactly one, made with it and
// destroyed with it. World values compose the parents' local values:
// world = parent.localToWorld * Compose(local). Axes are left-handed (+Z
// forward, +Y up, +X right); Euler angles are degrees applied Z, X, Y.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

class Transform final : public Component {
public:
    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) {
        _localPosition = p;
        Touch();
    }
    Quaternion localRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q) {
        _localRotation = q.normalized();
        Touch();
    }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) {
        _localScale = s;
        Touch();
    }
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    // The world scale as far as a scale can express it (skew dropped).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
    // Turns by Euler angles about the object's own axes.
    void Rotate(Vector3 eulerDeg) { SetLocalRotation(_localRotation * Quaternion::Euler(eulerDeg)); }
    // Turns so that forward points at `worldPoint`.
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up()) {
        SetRotation(Quaternion::LookRotation(worldPoint - position(), worldUp));
    }

    // The parent, or nullptr for a root.
    Transform* parent() const { return _parent; }
    // A counter that moves on every change of this transform's local
    // placement or parent (wrapping). Whoever caches something derived from
    // a placement compares stamps instead of matrices; a parent's change
    // moves only the parent's stamp, so a cache walks the chain it depends on.
    std::uint32_t changeStamp() const { return _changeStamp; }
    // The top of this hierarchy (this transform for a root).
    Transform* root() const;
    // Re-parents (nullptr: make a root). With worldPositionStays the world
    // position, rotation and scale are kept; otherwise the local ones.
    // Refused (false, error logged) when `parent` is this transform or one
    // of its descendants, or is destroyed.
    bool SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(_children.size()); }
    // The child at `index`, or nullptr when out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return _children; }
    int GetSiblingIndex() const;
    // Finds a descendant by a path of child names ("a/b/c"), inactive ones
    // included; nullptr when any step is missing. The first child with a
    // matching name is taken at each step.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

private:
    friend class GameObject;
    friend struct TreeCloner;

    void DetachFromParent();
    void Touch() { ++_changeStamp; }

    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
    Transform* _parent = nullptr;          // non-owning: a child dies with its parent
    std::vector<Transform*> _children;     // non-owning, in sibling order
    std::uint32_t _changeStamp = 0;
};

}  // namespace citadel::engine
