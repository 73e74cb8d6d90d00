/*
 * Bobs an object between two heights and keeps a material value current through a draw call hook.
 * The bobbing fixes its limits once in Start, and Update then only flips direction when a limit is
 * passed. The hook is installed in Start and looked for again in every LateUpdate, and it reads
 * the component's progress at render time, so a changed value needs no extra call.
 */
#include "effects/SmallAnimations.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace citadel::effects {

// ---- AniTranPosY ----

void AniTranPosY::Start() {
    Distance += engine::Random::Range(0.0f, RandValue);
    IsUp = engine::Random::value() < 0.5f;
    chuShiPos = transform()->localPosition();
    // The limits are absolute local heights: with a start y of 2 and a Distance of 0.5 the object
    // turns at 2.5 and 1.5.
    zuiDaPosY = chuShiPos.y + Distance;
    zuiXiaoPosY = chuShiPos.y - Distance;
}

void AniTranPosY::Update() {
    const float step = Freq * engine::Time::deltaTime();
    engine::Vector3 p = transform()->localPosition();
    if (IsUp) {
        p.y -= step;
        // The height is not clamped, so a long frame can pass the limit a little before the
        // direction flips.
        if (p.y <= zuiXiaoPosY) IsUp = false;
    } else {
        p.y += step;
        if (p.y >= zuiDaPosY) IsUp = true;
    }
    transform()->SetLocalPosition(p);
}

std::shared_ptr<engine::Component> AniTranPosY::CopyForClone() const {
    return CopyAs<AniTranPosY>([this](AniTranPosY& copy) {
        copy.Distance = Distance;
        copy.RandValue = RandValue;
        copy.Freq = Freq;
    });
}

// ---- BottleSet ----

void BottleSet::Start() {
    _tex = engine::Handle<uikit::UITexture>(gameObject()->GetComponent<uikit::UITexture>());
    HookDrawCall();
}

void BottleSet::LateUpdate() { HookDrawCall(); }

void BottleSet::OnRenderCallback(engine::Material* material) const {
    if (material) material->SetFloat("_GrowUp", progress);
}

// A panel rebuild may give the widget a new draw call; the hook follows it,
// after whatever hook the call had.
void BottleSet::HookDrawCall() {
    const uikit::UITexture* tex = _tex.Get();
    const auto drawCall = tex ? tex->drawCall() : nullptr;
    // Without the comparison each frame would wrap the hook around itself once more.
    if (!drawCall || drawCall == _hooked.lock()) return;
    _hooked = drawCall;
    uikit::UIDrawCall::RenderHook before = drawCall->onRender();
    // The hook can outlive this component, so it holds a handle and still runs the earlier hook
    // when the handle is empty.
    engine::Handle<BottleSet> self(this);
    drawCall->SetOnRender([before = std::move(before), self](uikit::UIDrawCall& call) {
        if (before) before(call);
        if (const BottleSet* bottle = self.Get()) bottle->OnRenderCallback(call.material().get());
    });
}

std::shared_ptr<engine::Component> BottleSet::CopyForClone() const {
    return CopyAs<BottleSet>([this](BottleSet& copy) {
        copy.progress = progress;
        copy.curMat = curMat;
    });
}

}  // namespace citadel::effects
