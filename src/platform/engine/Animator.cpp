/*
 * Plays controller states on bones: Advance moves the playback times, starts or finishes blends,
 * then writes one pose into the transforms. A Playback refers to its state by index and to its
 * bones by index into _bones, so it is tied to the current controller and bone table. RefreshClip
 * rebuilds the clip-dependent parts whenever the clip or its bone list no longer matches, and
 * therefore runs before times are moved or sampled. Enabled animators register in a process-wide
 * list, which StepAll walks.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

namespace citadel::engine {
namespace {

// The enabled animators on active objects, in the order they were enabled.
// Scene objects left at exit die after this list; they find it gone.
bool g_playingGone = false;
struct PlayingList {
    std::vector<Animator*> animators;
    ~PlayingList() { g_playingGone = true; }
};
std::vector<Animator*>& Playing() {
    static PlayingList list;
    return list.animators;
}
// Once the list is destroyed at exit it must not be touched, hence the flag. Erasing an animator
// that is not listed does nothing, so OnDisable and the destructor may both call this.
void StopPlaying(Animator* animator) {
    if (!g_playingGone) std::erase(Playing(), animator);
}

Transform* FindBone(Transform* root, const std::string& name) {
    if (root->gameObject()->name() == name) return root;
    for (Transform* child : root->children())
        if (Transform* found = FindBone(child, name)) return found;
    return nullptr;
}

// q and -q are the same rotation; flipping one when the dot product is negative makes the mix take
// the shorter arc. The component-wise mix is not of unit length, so it is normalised.
Quaternion Nlerp(Quaternion a, Quaternion b, float w) {
    if (Quaternion::Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion(a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, a.w + (b.w - a.w) * w)
        .normalized();
}

}  // namespace

// The clip's name is read before the pointer is moved into the state. The returned reference
// points into a vector and may dangle after the next AddState.
AnimationState& AnimationController::AddState(std::string stateName, AnimationClipPtr clip) {
    AnimationState& state = AddState(std::move(stateName), clip ? clip->name() : std::string());
    state.clip = std::move(clip);
    return state;
}

AnimationState& AnimationController::AddState(std::string stateName, std::string clipSlot) {
    for (AnimationState& state : _states)
        if (state.name == stateName) {
            // Replacing in place keeps the state's index, which running playbacks hold. Speed and
            // transitions go back to their defaults.
            state = AnimationState{std::move(stateName), std::move(clipSlot), nullptr, 1.0f, {}};
            return state;
        }
    _states.push_back(AnimationState{std::move(stateName), std::move(clipSlot), nullptr, 1.0f, {}});
    return _states.back();
}

const AnimationState* AnimationController::FindState(std::string_view stateName) const {
    // Goes through the virtual states(), so on a layer this searches the base's states. The
    // pointer returned lies in that vector, and Animator subtracts data() from it to get an index.
    for (const AnimationState& state : states())
        if (state.name == stateName) return &state;
    return nullptr;
}

// The base class is initialised before _base, so the name is read before the pointer is moved
// away. A null base is replaced by an empty controller, so _base can be used without checks.
OverrideLayer::OverrideLayer(AnimationControllerPtr base)
    : AnimationController(base ? base->name() + " (Override)" : std::string()), _base(std::move(base)) {
    if (!_base) _base = std::make_shared<AnimationController>();
}

AnimationClipPtr OverrideLayer::ClipOf(const AnimationState& state) const {
    if (AnimationClipPtr installed = Installed(state.clipSlot)) return installed;
    // Asking the base rather than reading state.clip lets layers stack: a slot not filled here may
    // be filled by a layer below.
    return _base->ClipOf(state);
}

void OverrideLayer::Install(const std::string& slot, AnimationClipPtr clip) {
    if (clip) _installed[slot] = std::move(clip);
    else if (auto it = _installed.find(slot); it != _installed.end()) _installed.erase(it);
}

AnimationClipPtr OverrideLayer::Installed(std::string_view slot) const {
    const auto it = _installed.find(slot);
    return it == _installed.end() ? nullptr : it->second;
}

Animator::Animator() = default;

Animator::~Animator() { StopPlaying(this); }

void Animator::OnEnable() { Playing().push_back(this); }

void Animator::OnDisable() { StopPlaying(this); }

void Animator::SetController(AnimationControllerPtr controller) {
    _controller = std::move(controller);
    // Both playbacks hold indices into the old controller's states, so neither may outlive the
    // change.
    _next.reset();
    _current.reset();
    if (_controller && !_controller->states().empty()) _current = Begin(0, 0.0f);
}

void Animator::SetSpeed(float speed) {
    if (std::isfinite(speed) && speed >= 0.0f) _speed = speed;
}

bool Animator::HasState(std::string_view stateName) const {
    return _controller && _controller->FindState(stateName) != nullptr;
}

bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer != 0 || !_controller) return false;
    const AnimationState* state = _controller->FindState(stateName);
    if (!state) return false;
    _next.reset();
    _current = Begin(static_cast<std::size_t>(state - _controller->states().data()), normalizedTime);
    return true;
}

bool Animator::BlendTo(std::string_view stateName, float seconds, int layer) {
    // With nothing playing there is no source to blend from, so this becomes a cut. The negated
    // test sends a NaN duration the same way.
    if (!(seconds > 0.0f) || !_current) return Play(stateName, layer);
    if (layer != 0 || !_controller) return false;
    const AnimationState* state = _controller->FindState(stateName);
    if (!state) return false;
    // A blend already under way is dropped and the new one starts again from _current, not from
    // the half-blended pose.
    _next = Blend{Begin(static_cast<std::size_t>(state - _controller->states().data()), 0.0f), 0.0f, seconds};
    return true;
}

const AnimationState& Animator::StateOf(const Playback& playback) const {
    return _controller->states()[playback.state];
}

Animator::Playback Animator::Begin(std::size_t state, float normalizedTime) {
    Playback playback;
    playback.state = state;
    // The clip has to be resolved first, since its length converts normalised time to seconds: 0.5
    // of a 2-second clip starts at 1. An empty slot has length 0 and starts at 0.
    RefreshClip(playback);
    const float length = playback.clip ? playback.clip->length() : 0.0f;
    playback.time = std::isfinite(normalizedTime) ? normalizedTime * length : 0.0f;
    return playback;
}

void Animator::RefreshClip(Playback& playback) {
    AnimationClipPtr clip = _controller->ClipOf(StateOf(playback));
    // A clip installed in a layer while its state plays shows up as a different pointer, and
    // Rebind as an emptied bone list. Either way cursors and bones are rebuilt while the played
    // time is kept.
    if (clip == playback.clip && playback.bones.size() == (clip ? clip->tracks().size() : 0)) return;
    playback.clip = std::move(clip);
    playback.cursors.assign(playback.clip ? playback.clip->tracks().size() : 0, TrackCursors{});
    playback.bones.clear();
    if (playback.clip)
        for (const BoneTrack& track : playback.clip->tracks()) playback.bones.push_back(BoneIndex(track.bone));
}

PlayingState Animator::Describe(const Playback& playback) const {
    const AnimationState& state = StateOf(playback);
    PlayingState out;
    out.name = state.name;
    out.clipSlot = state.clipSlot;
    out.speed = state.speed;
    if (playback.clip) {
        out.clipName = playback.clip->name();
        out.length = playback.clip->length();
        out.loop = playback.clip->loop();
    }
    // The time is not wrapped here, so 3 seconds into a 2-second loop reads 1.5. An empty slot has
    // length 0 and reports 0 instead of dividing by it.
    out.normalizedTime = out.length > 0.0f ? playback.time / out.length : 0.0f;
    return out;
}

std::optional<PlayingState> Animator::CurrentState(int layer) const {
    if (layer != 0 || !_current || !_controller) return std::nullopt;
    return Describe(*_current);
}

std::optional<PlayingState> Animator::NextState(int layer) const {
    if (layer != 0 || !_next || !_controller) return std::nullopt;
    return Describe(_next->target);
}

void Animator::Rebind() {
    _boneNames.clear();
    _bones.clear();
    // The per-track indices point into the table just cleared. Emptying them makes RefreshClip
    // look the names up again, provided the clip has tracks.
    if (_current) _current->bones.clear();
    if (_next) _next->target.bones.clear();
}

int Animator::BoneIndex(const std::string& boneName) {
    for (std::size_t i = 0; i < _boneNames.size(); ++i)
        if (_boneNames[i] == boneName) return static_cast<int>(i);
    _boneNames.push_back(boneName);
    // The entry is kept even when no bone is found, so _bones stays parallel to _boneNames and the
    // search is not repeated until Rebind.
    _bones.emplace_back(FindBone(transform(), boneName));
    return static_cast<int>(_bones.size()) - 1;
}

void Animator::Advance(float seconds) {
    if (!_controller || !_current) return;
    // Bad input counts as zero time, yet the pose is still written.
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    const float step = seconds * _speed;
    RefreshClip(*_current);
    _current->time += step * StateOf(*_current).speed;
    if (_next) {
        RefreshClip(_next->target);
        _next->target.time += step * StateOf(_next->target).speed;
        // The blend runs on the animator's speed only, the clips on the state's speed as well. At
        // animator speed 2 and state speed 0.5, 0.1 s moves the blend by 0.2 and the clip by 0.1.
        _next->elapsed += step;
        if (_next->elapsed >= _next->duration) {
            // The target keeps the time it gained while blending, so its motion continues without
            // a jump. Its own exit transitions are first looked at in the next step, because they
            // are not checked during a blend.
            _current = std::move(_next->target);
            _next.reset();
        }
    } else {
        FireExitTransitions();
    }
    WritePose();
}

void Animator::FireExitTransitions() {
    // A copy, because _current may be replaced below.
    const PlayingState now = Describe(*_current);
    for (const StateTransition& transition : StateOf(*_current).transitions) {
        // The first transition in list order that is due and has a known target wins; the rest are
        // not considered in this step.
        if (transition.exitTime < 0.0f || now.normalizedTime < transition.exitTime) continue;
        const AnimationState* target = _controller->FindState(transition.to);
        if (!target) continue;
        const std::size_t index = static_cast<std::size_t>(target - _controller->states().data());
        // How far the step overshot the exit point, in seconds of the source clip. With length 2,
        // exit time 0.75 and normalised time 0.8 it is 0.1, and the target starts there so that
        // the frame rate does not delay it.
        const float over = (now.normalizedTime - transition.exitTime) * now.length;
        if (transition.duration > 0.0f) {
            _next = Blend{Begin(index, 0.0f), 0.0f, transition.duration};
            _next->target.time = over;
            _next->elapsed = over;
        } else {
            _current = Begin(index, 0.0f);
            _current->time = over;
        }
        return;
    }
}

void Animator::ReadRestPoses(std::vector<BonePose>& poses) const {
    poses.resize(_bones.size());
    for (std::size_t i = 0; i < _bones.size(); ++i)
        if (const Transform* bone = _bones[i].Get())
            poses[i] = {bone->localPosition(), bone->localRotation(), bone->localScale()};
}

void Animator::SamplePlayback(Playback& playback, std::vector<BonePose>& poses, std::vector<bool>& touched) {
    // Starts from what the transforms hold now, which may be the last step's pose, so a part
    // without a curve keeps its value.
    ReadRestPoses(poses);
    touched.assign(_bones.size(), false);
    if (!playback.clip) return;
    // Only the sampling time is wrapped; playback.time keeps growing, as exit times and normalised
    // time need.
    const float t = playback.clip->WrapTime(playback.time);
    for (std::size_t i = 0; i < playback.bones.size(); ++i) {
        const auto bone = static_cast<std::size_t>(playback.bones[i]);
        playback.clip->SampleTrack(i, t, poses[bone], playback.cursors[i]);
        touched[bone] = true;
    }
}

void Animator::WritePose() {
    SamplePlayback(*_current, _poses, _touched);
    if (_next) {
        // Nothing has been written to the transforms yet, so both sides start from the same
        // values. Writing the current pose before this call would leak it into the target's
        // untouched parts.
        SamplePlayback(_next->target, _blendPoses, _blendTouched);
        const float w = _next->duration > 0.0f ? std::clamp(_next->elapsed / _next->duration, 0.0f, 1.0f) : 1.0f;
        for (std::size_t i = 0; i < _poses.size(); ++i) {
            // A bone the target does not animate keeps the source pose in full. One that only the
            // target animates blends from its transform's present value: from x = 0 to 10 at
            // weight 0.25 gives 2.5.
            if (!_blendTouched[i]) continue;
            BonePose& a = _poses[i];
            const BonePose& b = _blendPoses[i];
            a.position = Vector3::LerpUnclamped(a.position, b.position, w);
            a.rotation = Nlerp(a.rotation, b.rotation, w);
            a.scale = Vector3::LerpUnclamped(a.scale, b.scale, w);
            _touched[i] = true;
        }
    }
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        Transform* bone = _bones[i].Get();
        // Bones may have been destroyed since they were looked up, and bones known only from other
        // clips are left alone.
        if (!bone || !_touched[i]) continue;
        bone->SetLocalPosition(_poses[i].position);
        bone->SetLocalRotation(_poses[i].rotation);
        bone->SetLocalScale(_poses[i].scale);
    }
}

void Animator::StepAll(float seconds) {
    // Works on a copy because the live list changes when animators are enabled or disabled during
    // the loop. One destroyed meanwhile is caught by IsAlive before it is dereferenced; one
    // enabled meanwhile waits for the next call.
    const std::vector<Animator*> snapshot = Playing();
    for (Animator* animator : snapshot)
        if (Object::IsAlive(animator) && animator->activeAndEnabled()) animator->Advance(seconds);
}

std::shared_ptr<Component> Animator::CopyForClone() const {
    return CopyAs<Animator>([this](Animator& copy) {
        copy._speed = _speed;
        // The controller is shared, not copied, so a clip installed in its layer later affects
        // both animators. The clone begins at the first state's start and does not take over the
        // current playback or blend.
        copy.SetController(_controller);
    });
}

}  // namespace citadel::engine
