// The animation state machine and the component that plays it.
//
// An AnimationController is a shared description: named states, each
// playing one clip (named by its clip slot: the clip's name when the
// controller was made), at a speed, with transitions to other states. An
// OverrideLayer is a controller over another one: the same states, but a
// clip installed in the layer under a slot name replaces the base clip of
// that slot. Characters share a base controller and each gets its own
// layer, so clips loaded for one character type go into that character
// only.
//
// An Animator (on a character's root) plays one state at a time on its
// single layer (layer 0): its normalised time is the played time over the
// clip's length (it runs past 1 when the state does not loop; a looping
// state's pose repeats). A transition blends from the current state into
// another over a duration in seconds; it starts from Play-free state
// changes too: a state's transition with an exit time fires once the
// state's normalised time reaches it. While blending, the pose is the
// spherical/linear blend of both states' poses by elapsed/duration.
//
// Animators step once per frame in the frame driver's animation step,
// after every Update and before every LateUpdate, by the frame's scaled
// time times their speed; then their poses are written into the bone
// transforms under their object (a clip's track finds its bone by name,
// the first in depth-first order, inactive ones included). Main thread
// only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AnimationClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

struct StateTransition {
    std::string to;
    // The normalised time of the source state at which it fires by itself;
    // negative: only when asked for.
    float exitTime = -1.0f;
    // Blend time in seconds (0: a cut).
    float duration = 0.0f;
};

struct AnimationState {
    std::string name;
    // The clip slot the state plays (the base clip's name).
    std::string clipSlot;
    AnimationClipPtr clip;  // the base clip; may be empty until a layer fills the slot
    float speed = 1.0f;
    std::vector<StateTransition> transitions;
};

class AnimationController {
public:
    explicit AnimationController(std::string name = {}) : _name(std::move(name)) {}
    virtual ~AnimationController() = default;

    const std::string& name() const { return _name; }

    // Adds a state playing `clip` (its slot is the clip's name); a state of
    // the same name is replaced. Returns the state.
    AnimationState& AddState(std::string stateName, AnimationClipPtr clip);
    // Adds a state whose slot has no clip yet.
    AnimationState& AddState(std::string stateName, std::string clipSlot);

    virtual const std::vector<AnimationState>& states() const { return _states; }
    // The state of that name; nullptr when none.
    const AnimationState* FindState(std::string_view stateName) const;
    // The clip a state plays here (for a layer: the installed clip of the
    // state's slot, else the base clip); nullptr when the slot is empty.
    virtual AnimationClipPtr ClipOf(const AnimationState& state) const { return state.clip; }

private:
    std::string _name;
    std::vector<AnimationState> _states;
};

using AnimationControllerPtr = std::shared_ptr<AnimationController>;

class OverrideLayer final : public AnimationController {
public:
    // A layer over `base` (which must not be null).
    explicit OverrideLayer(AnimationControllerPtr base);

    const AnimationControllerPtr& base() const { return _base; }
    const std::vector<AnimationState>& states() const override { return _base->states(); }
    AnimationClipPtr ClipOf(const AnimationState& state) const override;

    // Puts `clip` into `slot` (replacing what was there); a null clip
    // empties the slot.
    void Install(const std::string& slot, AnimationClipPtr clip);
    // The clip installed in `slot`; nullptr when none.
    AnimationClipPtr Installed(std::string_view slot) const;
    std::size_t installedCount() const { return _installed.size(); }

private:
    AnimationControllerPtr _base;
    std::map<std::string, AnimationClipPtr, std::less<>> _installed;
};

// What a layer of an animator is playing.
struct PlayingState {
    std::string name;
    std::string clipSlot;  // the slot the state plays (the base clip's name)
    std::string clipName;  // the clip playing in it; "" when the slot is empty
    float length = 0.0f;   // seconds of its clip (0 when empty)
    bool loop = false;
    float normalizedTime = 0.0f;
    float speed = 1.0f;    // the state's own speed
};

class Animator final : public Component {
public:
    Animator();
    ~Animator() override;

    const AnimationControllerPtr& controller() const { return _controller; }
    // Sets the controller; what was playing stops (the first state of the
    // new controller plays from its start at the next step).
    void SetController(AnimationControllerPtr controller);

    // Multiplier of the time the animator steps by; 1 until set. 0 freezes
    // the pose; negative values are refused (kept).
    float speed() const { return _speed; }
    void SetSpeed(float speed);

    // Whether the controller has a state of that name.
    bool HasState(std::string_view stateName) const;
    // The layer holding a state of that name: 0, or -1 when there is none.
    int LayerOf(std::string_view stateName) const { return HasState(stateName) ? 0 : -1; }
    int layerCount() const { return 1; }

    // Plays `stateName` on `layer` from `normalizedTime` (0: its start),
    // ending any blend. False (nothing changes) for an unknown state or a
    // layer other than 0. The pose is written at the next step; Advance(0)
    // writes it now.
    bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
    // Blends into `stateName` over `seconds` (0: as Play). False for an
    // unknown state.
    bool BlendTo(std::string_view stateName, float seconds, int layer = 0);

    // The state playing (the source of a blend); nullopt when none.
    std::optional<PlayingState> CurrentState(int layer = 0) const;
    // The state a blend is moving to; nullopt when not blending.
    std::optional<PlayingState> NextState(int layer = 0) const;
    bool InTransition(int layer = 0) const { return layer == 0 && _next.has_value(); }

    // Steps the state machine by `seconds` of animation time (before the
    // speed is applied) and writes the pose into the bones. Advance(0)
    // makes a Play take effect at once.
    void Advance(float seconds);
    // Forgets the bones found so far; they are looked up again by name at
    // the next step (after the hierarchy under the animator changed).
    void Rebind();

    // The animation step of a frame: every enabled animator on an active
    // object advances by `seconds` (frame driver only).
    static void StepAll(float seconds);

    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Playback {
        std::size_t state = 0;  // index in the controller's states
        AnimationClipPtr clip;
        float time = 0.0f;  // seconds played
        std::vector<TrackCursors> cursors;
        std::vector<int> bones;  // per track: index in _bones
    };
    struct Blend {
        Playback target;
        float elapsed = 0.0f;
        float duration = 0.0f;
    };

    Playback Begin(std::size_t state, float normalizedTime);
    const AnimationState& StateOf(const Playback& playback) const;
    void RefreshClip(Playback& playback);
    PlayingState Describe(const Playback& playback) const;
    void FireExitTransitions();
    void WritePose();
    void SamplePlayback(Playback& playback, std::vector<BonePose>& poses, std::vector<bool>& touched);
    void ReadRestPoses(std::vector<BonePose>& poses) const;
    int BoneIndex(const std::string& boneName);

    AnimationControllerPtr _controller;
    float _speed = 1.0f;
    std::optional<Playback> _current;
    std::optional<Blend> _next;
    // Bones found by name under this object, and their poses this step.
    std::vector<std::string> _boneNames;
    std::vector<Handle<Transform>> _bones;
    std::vector<BonePose> _poses, _blendPoses;
    std::vector<bool> _touched, _blendTouched;
};

}  // namespace citadel::engine
