#pragma once
// A component: behaviour attached to a scene object, driven by the frame loop through its lifecycle.
#include <string>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/scene/Routine.h"

namespace engine {

class SceneObject;
class World;
class Transform;
class Collider;

class Component : public Object {
public:
    ~Component() override;

    SceneObject& GetSceneObject() const { return *sceneObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    const std::string& GetName() const;
    std::string ToString() const override;

    bool IsEnabled() const { return enabled; }
    // Enabling or disabling calls OnEnable or OnDisable when the object is active; disabling stops routines.
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // Starts a routine owned by this component; it runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle routine);
    void StopAllRoutines();

protected:
    Component() = default;

    // Lifecycle, in the order the frame loop calls it; each is optional.
    virtual void Awake() {}        // once, when the object is first active in the hierarchy
    virtual void OnEnable() {}     // each time it becomes active and enabled
    virtual void Start() {}        // once, before its first FixedUpdate or Update
    // The frame loop walks only the components that override these: the base versions tell it
    // that this class has none, and it leaves the component out of that walk from then on.
    virtual void FixedUpdate();  // every fixed physics step, before the physics world steps
    virtual void Update();       // every frame
    virtual void LateUpdate();   // every frame, after routines and tweens
    virtual void OnDisable() {}    // each time it stops being active and enabled
    virtual void OnDestroy() {}    // once, when the object or component is released at the end of a frame
    // Physics: another collider entered or left a trigger volume on this object (or this object's
    // collider entered or left another's trigger). Delivered after each physics step.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

private:
    friend class SceneObject;
    friend class World;
    friend class PhysicsWorld;

    SceneObject* sceneObject = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool startQueued = false;
    // The frame loop's walks: FixedUpdate, Update, LateUpdate.
    static constexpr int PHASE_COUNT = 3;
    int phaseSlots[PHASE_COUNT] = {-1, -1, -1};  // slot in each of the world's walk lists; -1 when left out
    unsigned noOverride = 0;                     // bit per walk whose base version ran
};

}  // namespace engine
