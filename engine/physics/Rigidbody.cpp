/*
 * Keeps a body's settings and requests in fields and passes them to Bullet according to the mode
 * in its BodyState. While the body is dynamic, many setters act on it directly; changes that need
 * another mode go through Queue and take effect at a later flush. Forces and move targets wait in
 * fields for the next step. The velocity, sleep and pose getters read Bullet in the modes where it
 * holds the value, and the component's fields or transform otherwise.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BulletSimulation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using Mode = BodyState::Mode;

// A body never enabled has no state and counts as OUTSIDE, so callers may dereference state once
// they have seen another mode.
Mode ModeOf(const std::unique_ptr<BodyState>& state) { return state ? state->mode : Mode::OUTSIDE; }

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (state) physics->simulation->ForgetBody(*state);
}

void Rigidbody::OnEnable() {
    if (!physics) physics = &GetWorld().GetExtension<PhysicsWorld>();
    if (!state) state = physics->simulation->CreateBody(*this);
    Queue();
}

void Rigidbody::OnDisable() { Queue(); }

void Rigidbody::Queue() {
    if (state) physics->simulation->QueueBody(*state);
}

void Rigidbody::SetMass(float kilograms) {
    // Written as a negated comparison so that NaN, which is not greater than zero either, is
    // refused too.
    if (!(kilograms > 0.0f) || !std::isfinite(kilograms)) {
        Log::Error("A rigid body's mass must be positive, not " + std::to_string(kilograms), GetName());
        return;
    }
    mass = kilograms;
    if (ModeOf(state) == Mode::DYNAMIC) physics->simulation->ApplyMass(*state);
}

void Rigidbody::SetDensity(float density) {
    if (!(density > 0.0f) || !std::isfinite(density)) {
        Log::Error("A rigid body's density must be positive, not " + std::to_string(density), GetName());
        return;
    }
    // The active colliders below the body, in the order GetComponentsInChildren gives them, walked
    // in place: a block sets its density when it wakes, in play, and this allocates nothing.
    float volume = 0.0f;
    // The lambda takes itself as a parameter in order to recurse. An inactive object cuts off its
    // whole subtree, and the attached-body test leaves out colliders that belong to another active
    // body further down.
    const auto measure = [&](const auto& self, const SceneObject& node) -> void {
        if (node.IsDestroyed() || !node.IsActiveInHierarchy()) return;
        for (const auto& component : node.Components())
            if (auto* collider = dynamic_cast<Collider*>(component.get()); collider && !collider->IsDestroyed())
                if (!collider->IsTrigger() && collider->IsActiveAndEnabled() && collider->GetAttachedRigidbody() == this)
                    volume += collider->GetVolume();
        for (const auto& child : node.Children()) self(self, *child);
    };
    measure(measure, GetSceneObject());
    // Also reached when this body is itself inactive: GetAttachedRigidbody passes over it, so no
    // collider matches.
    if (!(volume > 0.0f)) {
        Log::Warning("SetDensity found no solid collider to measure; the mass stays as it was", GetName());
        return;
    }
    // One solid box of 1 x 2 x 1 metres at density 500 gives 1000 kg. A product that overflows to
    // infinity is refused by SetMass.
    SetMass(density * volume);
}

void Rigidbody::SetKinematic(bool value) {
    if (kinematic == value) return;
    kinematic = value;
    Queue();
}

void Rigidbody::SetUseGravity(bool value) {
    useGravity = value;
    if (ModeOf(state) == Mode::DYNAMIC) physics->simulation->ApplyDynamicSettings(*state);
}

void Rigidbody::SetDetectCollisions(bool value) {
    if (detectCollisions == value) return;
    detectCollisions = value;
    if (state) physics->simulation->OnDetectCollisionsChanged(*state);
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) {
    constraints = value;
    const bool frozen = HasAll(value, RigidbodyConstraints::FREEZE_ALL);
    switch (ModeOf(state)) {
        case Mode::DYNAMIC:
            physics->simulation->ApplyDynamicSettings(*state);
            // The wish is recorded before queueing because IsSleeping answers from sleepRequested
            // once the body is no longer dynamic.
            if (frozen && IsSleeping()) {
                sleepRequested = true;
                Queue();  // parks it
            }
            break;
        case Mode::PARKED:
            if (!frozen) Queue();  // a sleeping dynamic body again
            break;
        default:
            break;
    }
}

void Rigidbody::Sleep() {
    sleepRequested = true;
    velocity = angularVelocity = Vec3(0.0f);
    // What AddForce gathered before this call is dropped and doesn't reach the next step; targets
    // from MovePosition and MoveRotation stay.
    pendingForce = pendingAcceleration = pendingImpulse = pendingVelocityChange = Vec3(0.0f);
    if (ModeOf(state) != Mode::DYNAMIC) return;
    btRigidBody& body = *state->body;
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
    if (HasAll(constraints, RigidbodyConstraints::FREEZE_ALL)) Queue();
}

void Rigidbody::WakeUp() {
    sleepRequested = false;
    switch (ModeOf(state)) {
        case Mode::DYNAMIC:
            state->body->activate(true);
            break;
        case Mode::PARKED:
            // A parked body needs a rebuild to become dynamic again, so it wakes at the next flush
            // rather than here.
            Queue();
            break;
        default:
            break;
    }
}

bool Rigidbody::IsSleeping() const {
    // Bullet can put a dynamic body to sleep on its own, so its activation state decides there; in
    // the other modes the stored wish does.
    if (ModeOf(state) == Mode::DYNAMIC) return state->body->getActivationState() == ISLAND_SLEEPING;
    return sleepRequested;
}

Vec3 Rigidbody::GetVelocity() const {
    const Mode mode = ModeOf(state);
    if (mode == Mode::DYNAMIC || mode == Mode::KINEMATIC) {
        const btVector3& v = state->body->getLinearVelocity();
        return Vec3(float(v.x()), float(v.y()), float(v.z()));
    }
    return velocity;
}

void Rigidbody::SetVelocity(Vec3 value) {
    velocity = value;
    const Mode mode = ModeOf(state);
    if (mode == Mode::DYNAMIC) {
        // The field keeps the value as given while Bullet receives the masked one, so GetVelocity
        // may return something other than what was set.
        state->body->setLinearVelocity(BulletSimulation::Masked(*this, value, false));
        // Bullet's velocity setter doesn't wake a body, so a sleeping one needs this to start
        // moving. A zero velocity leaves it asleep.
        if (value != Vec3(0.0f)) state->body->activate(true);
    } else if (value != Vec3(0.0f) && !kinematic) {
        WakeUp();
    }
}

Vec3 Rigidbody::GetAngularVelocity() const {
    const Mode mode = ModeOf(state);
    if (mode == Mode::DYNAMIC || mode == Mode::KINEMATIC) {
        const btVector3& v = state->body->getAngularVelocity();
        return Vec3(float(v.x()), float(v.y()), float(v.z()));
    }
    return angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 value) {
    angularVelocity = value;
    const Mode mode = ModeOf(state);
    if (mode == Mode::DYNAMIC) {
        state->body->setAngularVelocity(BulletSimulation::Masked(*this, value, true));
        if (value != Vec3(0.0f)) state->body->activate(true);
    } else if (value != Vec3(0.0f) && !kinematic) {
        WakeUp();
    }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    // A zero force returns before WakeUp, so code that adds nothing frame after frame doesn't keep
    // the body awake.
    if (kinematic || force == Vec3(0.0f)) return;
    // Calls of one mode add up until the step: forces of 3 and 4 along x leave 7 pending.
    switch (mode) {
        case ForceMode::FORCE:
            pendingForce += force;
            break;
        case ForceMode::ACCELERATION:
            pendingAcceleration += force;
            break;
        case ForceMode::IMPULSE:
            pendingImpulse += force;
            break;
        case ForceMode::VELOCITY_CHANGE:
            pendingVelocityChange += force;
            break;
    }
    WakeUp();
}

Vec3 Rigidbody::GetPosition() const {
    if (ModeOf(state) == Mode::OUTSIDE) return GetTransform().GetPosition();
    const btVector3& p = state->body->getWorldTransform().getOrigin();
    return Vec3(float(p.x()), float(p.y()), float(p.z()));
}

void Rigidbody::SetPosition(Vec3 position) {
    // The transform goes first because the teleport takes the body's pose from it.
    GetTransform().SetPosition(position);
    if (state) physics->simulation->TeleportFromTransform(*state);
}

Quat Rigidbody::GetRotation() const {
    if (ModeOf(state) == Mode::OUTSIDE) return GetTransform().GetRotation();
    const btQuaternion q = state->body->getWorldTransform().getRotation();
    // Quat takes w first, whereas Bullet stores it last.
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

void Rigidbody::SetRotation(Quat rotation) {
    GetTransform().SetRotation(rotation);
    if (state) physics->simulation->TeleportFromTransform(*state);
}

void Rigidbody::MovePosition(Vec3 position) {
    // The flag marks the request, since the origin is as valid a target as any other position. A
    // second call before the step replaces the first.
    hasMovePosition = true;
    movePosition = position;
    if (!kinematic) WakeUp();
}

void Rigidbody::MoveRotation(Quat rotation) {
    hasMoveRotation = true;
    // Scaled input is accepted: (2, 0, 0, 0) is stored as (1, 0, 0, 0).
    moveRotation = glm::normalize(rotation);
    if (!kinematic) WakeUp();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation value) {
    interpolation = value;
    if (state) state->previous = state->current;  // no slide from a pose it was never shown at
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode value) {
    collisionDetection = value;
    if (ModeOf(state) == Mode::DYNAMIC) physics->simulation->ApplyDynamicSettings(*state);
}

}  // namespace engine
