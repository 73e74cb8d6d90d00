// Component: the unit of behaviour attached to a GameObject.
//
// Derive from Component and override the notifications you need. The
// engine calls them on the main thread:
//   Awake        once, when the component is added to an active object (or
//                when its object first becomes active);
//   OnEnable     each time it becomes enabled and active;
//   Start        once, before its first Update;
//   Update       every frame while enabled and active;
//   LateUpdate   every frame, after every Update of that frame;
//   OnDisable    each time it stops being enabled and active (also before
//                OnDestroy);
//   OnDestroy    once, when it or its object is destroyed (only if it awoke);
//   OnPause / OnFocus / OnQuit
//                from Application's notifications, while enabled and active.
// An exception thrown by a notification is caught, written to the engine log
// as an Exception line, and goes no further; the other components still run.
// A notification may destroy its own object or others, and add components
// or objects: every pass runs over a snapshot and keeps each component alive
// for the length of its call.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Task.h"

namespace citadel::engine {

class GameObject;
class Transform;
class CloneMap;

class Component : public Object {
public:
    ~Component() override;

    // The object this component is attached to; never null while the
    // component is alive.
    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    // The name of its GameObject.
    const std::string& name() const override;
    void SetName(std::string name) override;

    // Whether the component is switched on; a disabled component gets no
    // Update, LateUpdate, Start or application notifications.
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // enabled and its object active in the hierarchy.
    bool activeAndEnabled() const;

    // The type's name without namespaces ("Transform", "GameLoop"), used in
    // log lines.
    virtual std::string TypeName() const;

    // Starts `task` owned by this component: it is stepped once per frame
    // and cancelled when the component is destroyed. Returns its id (0 when
    // the component is destroyed already; the task is then dropped).
    TaskId StartTask(Task task);
    // Cancels one task started here; unknown ids are ignored.
    void StopTask(TaskId id);
    // Cancels every task started on this component.
    void StopAllTasks();

    // The copy a clone of this component's object gets (see Template.h):
    // a new, unattached component of the same type with the same settings,
    // references still naming what the original names. nullptr: the type
    // is not copied, and the clone goes without it.
    virtual std::shared_ptr<Component> CopyForClone() const { return nullptr; }
    // Called on the copy once the whole clone is built, before anything
    // in it awakes: references into the original tree move to their
    // copies; references outside it stay.
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

protected:
    Component() = default;
    // Copies the base's own settings (enabled) into a copy.
    void CopyBaseInto(Component& copy) const { copy._enabled = _enabled; }
    // The usual copy rule: a new T with the base's settings, then
    // `copyFields(copy)` for the type's own.
    template <class T, class F>
    std::shared_ptr<Component> CopyAs(F&& copyFields) const {
        auto copy = std::make_shared<T>();
        CopyBaseInto(*copy);
        copyFields(*copy);
        return copy;
    }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPause(bool paused) { (void)paused; }
    virtual void OnFocus(bool focused) { (void)focused; }
    virtual void OnQuit() {}

private:
    friend class GameObject;
    friend struct ComponentCalls;

    bool OnObjectDestroy() override;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enableDelivered = false;
    bool _started = false;
};

}  // namespace citadel::engine
