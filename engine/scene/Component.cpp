/*
 * Turns a component's enabled flag into lifecycle callbacks and passes other requests on to its
 * scene object and world. While the object is active, enabling wakes the component once and queues
 * its Start, and disabling stops its routines before OnDisable. While the object is inactive only
 * the flag changes; SceneObject reads it on activation.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

Component::~Component() {
    if (sceneObject) sceneObject->GetWorld().UnregisterComponent(*this);
}

// An override that calls its base version sets the bit too and would drop out of that walk.
void Component::FixedUpdate() { noOverride |= 1u << 0; }
void Component::Update() { noOverride |= 1u << 1; }
void Component::LateUpdate() { noOverride |= 1u << 2; }

Transform& Component::GetTransform() const { return sceneObject->GetTransform(); }

World& Component::GetWorld() const { return sceneObject->GetWorld(); }

const std::string& Component::GetName() const { return sceneObject->GetName(); }

std::string Component::ToString() const {
    // Demangled names differ per compiler; the object name is what a reader recognises.
    return sceneObject ? sceneObject->GetName() : std::string("(detached component)");
}

void Component::SetEnabled(bool value) {
    if (enabled == value || IsDestroyed()) return;
    enabled = value;
    if (!sceneObject->IsActiveInHierarchy()) return;
    World& world = GetWorld();
    if (value) {
        if (!awoken) {
            awoken = true;
            Awake();
        }
        // Awake may have called SetEnabled itself: switching off leaves nothing to do here, and
        // off then on has already run OnEnable.
        if (enabled && !enabledCalled) {
            enabledCalled = true;
            OnEnable();
            world.QueueStart(*this);
        }
    } else if (enabledCalled) {
        enabledCalled = false;
        world.Routines().StopAll(*this);
        OnDisable();
    }
}

// Already true inside OnEnable and already false inside OnDisable, since the flag changes before
// either call.
bool Component::IsActiveAndEnabled() const { return enabledCalled && !IsDestroyed(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (IsDestroyed() || !enabled || !sceneObject->IsActiveInHierarchy()) {
        // The routine would be stopped at once; its frame is released with `routine`.
        Log::Error("Routine couldn't be started because " + GetName() + " is inactive or disabled", GetName());
        return {};
    }
    return GetWorld().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle routine) { GetWorld().Routines().Stop(routine); }

void Component::StopAllRoutines() { GetWorld().Routines().StopAll(*this); }

}  // namespace engine
