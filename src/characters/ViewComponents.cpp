/*
 * Moves cameras and models a little each frame from the state of a target, the main camera or the
 * user's touches. The components hold their targets by handle, so a target that is unset or
 * destroyed ends the step early or falls back to the component's own object. The model view splits
 * its work: the per-frame update decides from the finger count whether a gesture is a turn or a
 * pinch, and the drag callback obeys that decision. Taking a picture is the one operation that
 * runs on request and not per frame.
 */
#include "characters/ViewComponents.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

using citadel::engine::Quaternion;
using citadel::engine::Transform;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
using citadel::uikit::UIDeviceTouch;
using citadel::uikit::UIInputDevice;
using citadel::uikit::UITouchPhase;

namespace {

// The drag turn of the model views: about the vertical by half the
// horizontal drag, on top of the current local rotation.
void TurnByDrag(Transform& t, float x, float z, float dragX, float rate) {
    // The new turn is multiplied on the left, so it acts about the parent's axes and not the
    // model's tilted ones. A drag of 40 at rate 1 gives -20 degrees. The x and z angles are
    // applied again on each call, so non-zero values add up over a drag.
    t.SetLocalRotation(Quaternion::Euler(x, -0.5f * dragX * rate, z) * t.localRotation());
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

// The order matters: the last step backs off along the rotation set just before it. With distance
// 14, an added distance of 2 and the default vback, the object ends 16 units behind the raised
// point on its own z axis.
void LockTargetCamera::Place() {
    const Transform* t = target.Get();
    if (!t || !LookMode) return;
    Transform* self = transform();
    self->SetPosition(t->position() + Vector3(0, cameraOffsetY, 0));
    self->SetRotation(Quaternion::Euler(cameraAngle + cameraAngleAdd, cameraLensRotation + cameraLensRotationAdd, 0));
    self->SetPosition(self->position() + self->rotation() * vback * (cameraDistance + cameraDistanceAdd));
}

void LookAtMainCamera::Face() {
    const citadel::engine::Camera* main = citadel::engine::Camera::Main();
    if (!main) return;
    Transform* self = transform();
    const Vector3 d = main->transform()->position() - self->position();
    if (!LookMode) {
        self->LookAt(main->transform()->position(), Vector3::up());
        return;
    }
    // The double cross product removes the vertical part of d when this object stands upright: d =
    // (3, 4, 0) gives (0, 0, -3) and then (3, 0, 0).
    const Vector3 forward = Vector3::Cross(Vector3::Cross(Vector3::up(), d), self->up());
    // With the camera straight above, straight below or at the same point, no horizontal direction
    // is left to look along, so the old rotation stays.
    if (forward.squaredMagnitude() < 1e-12f) return;
    self->SetLocalRotation(Quaternion::LookRotation(forward, Vector3::up()));
}

// The search runs once. A hit replaces a target set earlier; without one, that earlier target is
// followed.
void FollowCamera::Start() {
    if (auto* go = citadel::engine::GameObject::Find("Main Camera")) target = go->transform();
}

void FollowCamera::Update() {
    if (const Transform* t = target.Get()) transform()->SetPosition(t->position());
}

// Borrows the camera for one immediate render. Its own target and the active target are both
// remembered before they are replaced and put back afterwards, so normal drawing goes on as
// before. Sizes are held to at least 1, so a screen that reports zero still gives a valid target.
std::shared_ptr<citadel::engine::RenderTarget> CaptrueCamera::GetTexture() {
    using citadel::engine::RenderTarget;
    auto* camera = gameObject()->GetComponent<citadel::engine::Camera>();
    if (!camera) return nullptr;
    const int w = std::max(1, citadel::engine::Screen::width());
    const int h = std::max(1, citadel::engine::Screen::height());
    auto picture = std::make_shared<RenderTarget>(w, h, 16, citadel::engine::TargetFormat::Rgb565);
    const std::shared_ptr<RenderTarget> wasActive = RenderTarget::Active();
    std::shared_ptr<RenderTarget> wasTarget = camera->target();
    camera->SetTarget(picture);
    RenderTarget::SetActive(picture);
    camera->Render();
    camera->SetTarget(std::move(wasTarget));
    RenderTarget::SetActive(wasActive);
    return picture;
}

// Ended and cancelled touches are left out, so a lifted finger stops counting at once. Exactly one
// finger allows turning and none forbids it.
void ChangeWithMouse::Update() {
    std::vector<UIDeviceTouch> down;
    for (const UIDeviceTouch& t : UIInputDevice::touches())
        if (t.phase != UITouchPhase::Ended && t.phase != UITouchPhase::Cancelled) down.push_back(t);
    if (down.size() < 2) {
        canRotion = down.size() == 1;
        return;
    }
    // The frame in which the second finger lands only records the starting positions. Without
    // that, the first pinch would be measured against touches left from an earlier gesture.
    if (down[1].phase == UITouchPhase::Began) {
        oldTouch1 = down[0];
        oldTouch2 = down[1];
        return;
    }
    if (canSlace) Pinch(down[0], down[1]);
}

// The change is measured since the previous call, as both touches are stored at the end even when
// a step was refused. At speed 800 a change of 0.5 adds 120 to each scale axis and lowers y by
// 200: scale 360 becomes 480, and y -700 becomes -900.
void ChangeWithMouse::Pinch(const UIDeviceTouch& a, const UIDeviceTouch& b) {
    canRotion = false;
    const float change =
        Vector2::Distance(a.position, b.position) - Vector2::Distance(oldTouch1.position, oldTouch2.position);
    if (Transform* model = ChangeMoudel.Get()) {
        const float step = change * 0.3f * static_cast<float>(speed);
        const Vector3 s = model->localScale() + Vector3(step, step, step);
        // A step that would take an axis out of range is dropped whole, not clamped, so the model
        // can stop short of the limit.
        if (Within(s.x, kMinScale, kMaxScale) && Within(s.y, kMinScale, kMaxScale) && Within(s.z, kMinScale, kMaxScale))
            model->SetLocalScale(s);
        Vector3 p = model->localPosition();
        // Height is tested before and after the move: a model that starts outside the band is
        // never moved, and a move may not land on either limit.
        if (Within(p.y, kLowest, kHighest)) {
            const float moved = p.y - change * 0.5f * static_cast<float>(speed);
            if (moved > kLowest && moved < kHighest) {
                p.y = moved;
                model->SetLocalPosition(p);
            }
        }
    }
    oldTouch1 = a;
    oldTouch2 = b;
}

// A pointer that dragged never clicks when it is released, so the turn
// needs nothing more to keep the view from being clicked.
void ChangeWithMouse::OnDrag(Vector2 delta) {
    // Stays false while a pinch is running, so two fingers scale the model without also turning
    // it.
    if (!canRotion) return;
    Transform* t = target.Get() ? target.Get() : transform();
    TurnByDrag(*t, x, z, delta.x, Rotionspeed);
}

// Unlike ChangeWithMouse, no finger count is checked here. The first model falls back to this
// object, while the second is skipped when unset.
void SpinWithMouseTwo::OnDrag(Vector2 delta) {
    Transform* t = target.Get() ? target.Get() : transform();
    TurnByDrag(*t, x, z, delta.x, speed);
    if (Transform* second = target2.Get()) TurnByDrag(*second, x, z, delta.x, speed);
}

// CameraPathPlayer is not itself a component, so the player is found by casting each component on
// the object; the first match wins. The search is repeated each frame, so a player may be added or
// swapped at run time.
void SimplePathControl::Update() {
    CameraPathPlayer* path = nullptr;
    for (Component* c : gameObject()->GetAllComponents())
        if ((path = dynamic_cast<CameraPathPlayer*>(c))) break;
    if (!path) return;
    using citadel::uikit::UIInputEvent;
    // Releases are handled in order. If both buttons come up in one frame, left first, a playing
    // path is paused and then restarted.
    for (const UIInputEvent& e : UIInputDevice::frameEvents()) {
        if (e.kind != UIInputEvent::Kind::Up) continue;
        if (e.pointer == UIInputDevice::kLeftButton) {
            if (path->isPlaying())
                path->Pause();
            else
                path->Play();
        } else if (e.pointer == UIInputDevice::kRightButton) {
            // Evaluate comes after Rewind so that the camera stands at the start of the path
            // before playing resumes.
            path->Rewind();
            path->Evaluate();
            path->Play();
        }
    }
}
