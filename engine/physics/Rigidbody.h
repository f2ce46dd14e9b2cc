#pragma once
// A rigid body: the object and the colliders below it move as one solid under physics.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
struct BodyState;

// How AddForce reads its vector.
enum class ForceMode {
    FORCE,            // newtons, over the next step
    ACCELERATION,     // metres per second squared over the next step, whatever the mass
    IMPULSE,          // newton-seconds, at once
    VELOCITY_CHANGE,  // metres per second, at once, whatever the mass
};

// Continuous modes sweep fast bodies between steps so they don't pass through thin colliders.
enum class CollisionDetectionMode { DISCRETE, CONTINUOUS, CONTINUOUS_DYNAMIC, CONTINUOUS_SPECULATIVE };

// How the transform of a body is written each frame.
enum class RigidbodyInterpolation {
    NONE,         // the pose of the last physics step
    INTERPOLATE,  // between the last two steps, so motion looks smooth at any frame rate
};

// World axes along which a body may not move or about which it may not turn; combine with |.
enum class RigidbodyConstraints : uint32_t {
    NONE = 0,
    FREEZE_POSITION_X = 1u << 1,
    FREEZE_POSITION_Y = 1u << 2,
    FREEZE_POSITION_Z = 1u << 3,
    FREEZE_ROTATION_X = 1u << 4,
    FREEZE_ROTATION_Y = 1u << 5,
    FREEZE_ROTATION_Z = 1u << 6,
    FREEZE_POSITION = (1u << 1) | (1u << 2) | (1u << 3),
    FREEZE_ROTATION = (1u << 4) | (1u << 5) | (1u << 6),
    FREEZE_ALL = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasAll(RigidbodyConstraints value, RigidbodyConstraints flags) { return (value & flags) == flags; }

// A body wakes on WakeUp, a force, a non-zero velocity, a move, or a new collider shape unless it is
// frozen on every axis; an awake body touching it wakes it too, except when it is frozen on every
// axis: then it stays asleep and in place, at no cost per step, until woken by code.
class Rigidbody final : public Component {
public:
    static constexpr float DEFAULT_MASS = 1.0f;           // kilograms
    static constexpr float DEFAULT_ANGULAR_DRAG = 0.05f;  // fraction of angular velocity lost per second

    Rigidbody();
    ~Rigidbody() override;

    float GetMass() const { return mass; }
    void SetMass(float kilograms);  // must be positive
    // Mass from the volume of the body's solid colliders times the density (kg per cubic metre).
    void SetDensity(float density);

    bool IsKinematic() const { return kinematic; }
    void SetKinematic(bool value);  // kinematic bodies move only by MovePosition/MoveRotation or their transform
    bool UsesGravity() const { return useGravity; }
    void SetUseGravity(bool value);
    bool GetDetectCollisions() const { return detectCollisions; }
    void SetDetectCollisions(bool value);  // off: its colliders and triggers meet nothing
    RigidbodyConstraints GetConstraints() const { return constraints; }
    void SetConstraints(RigidbodyConstraints value);

    void Sleep();  // stops the body until something wakes it
    void WakeUp();
    bool IsSleeping() const;

    Vec3 GetVelocity() const;  // metres per second
    void SetVelocity(Vec3 value);
    Vec3 GetAngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 value);
    void AddForce(Vec3 force, ForceMode mode = ForceMode::FORCE);

    // The body's pose in the simulation (the transform may lag it when interpolating).
    Vec3 GetPosition() const;
    void SetPosition(Vec3 position);  // teleports body and transform at once
    Quat GetRotation() const;
    void SetRotation(Quat rotation);  // teleports body and transform at once
    // Kinematic move to a target reached at the next step; the body sweeps there with a velocity.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    RigidbodyInterpolation GetInterpolation() const { return interpolation; }
    void SetInterpolation(RigidbodyInterpolation value);
    CollisionDetectionMode GetCollisionDetectionMode() const { return collisionDetection; }
    void SetCollisionDetectionMode(CollisionDetectionMode value);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class BulletSimulation;

    void Queue();  // has the simulation rebuild the body at the next flush

    float mass = DEFAULT_MASS;
    bool kinematic = false;
    bool useGravity = true;
    bool detectCollisions = true;
    bool sleepRequested = false;  // the wished sleep state while the simulation doesn't hold it
    RigidbodyConstraints constraints = RigidbodyConstraints::NONE;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::NONE;
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::DISCRETE;
    Vec3 velocity{0.0f};
    Vec3 angularVelocity{0.0f};
    // Applied at the next step.
    Vec3 pendingForce{0.0f};
    Vec3 pendingAcceleration{0.0f};
    Vec3 pendingImpulse{0.0f};
    Vec3 pendingVelocityChange{0.0f};
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vec3 movePosition{0.0f};
    Quat moveRotation = QUAT_IDENTITY;

    PhysicsWorld* physics = nullptr;
    std::unique_ptr<BodyState> state;
};

}  // namespace engine
