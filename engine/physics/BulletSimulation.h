#pragma once
// Private to engine/physics: the Bullet world behind PhysicsWorld and the state it keeps for each
// Rigidbody and Collider. Nothing outside engine/physics/*.cpp includes this header.
//
// How components map onto Bullet objects:
// - a Rigidbody is one btRigidBody; the solid colliders attached to it form its shape (a compound
//   when there are several or one sits off the body's origin);
// - a trigger collider, or a solid one with no body, is a btCollisionObject of its own; a trigger
//   attached to a body follows it as a kinematic object;
// - a body that is frozen on every axis and asleep is "parked": a static object in Bullet, so a
//   level of untouched blocks costs nothing per step; waking it (or releasing an axis) makes it
//   dynamic again. Bullet never pairs two objects that can't respond to each other (parked with
//   parked or static, kinematic with static), which is what keeps parked heaps free.
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class BulletSimulation;
class Collider;
class Component;
class PhysicsWorld;
class Rigidbody;
class SceneObject;
struct BodyState;
struct RaycastHit;

// Placement of an object relative to an ancestor (or the world when none is given): a local
// point p of the object is at position + rotation * (scale * p).
struct Placement {
    Vec3 position{0.0f};
    Quat rotation = QUAT_IDENTITY;
    Vec3 scale{1.0f};
    bool operator==(const Placement& other) const {
        return position == other.position && rotation == other.rotation && scale == other.scale;
    }
};
Placement PlacementOf(const SceneObject& object, const SceneObject* ancestor = nullptr);

// What a btCollisionObject's user pointer points at.
enum class ObjectKind : int { BODY = 1, COLLIDER = 2 };

// Marks its state for PushTransforms when the watched transform (or an ancestor, or the layer) changes.
struct PlacementWatch : TransformWatcher {
    BulletSimulation* simulation = nullptr;
    Transform* watched = nullptr;
    int dirtySlot = -1;  // place in the simulation's dirty bodies or colliders, -1 when not listed
};

struct ColliderState final : PlacementWatch {
    void OnTransformChanged(Transform& transform) override;

    Collider* owner = nullptr;
    uint64_t serial = 0;  // creation order: the stable order of trigger events and query results
    int queueSlot = -1;   // place in the collider queue, -1 when not queued
    BodyState* body = nullptr;  // the body it moves with, as a solid child or a following trigger
    bool trigger = false;       // as built
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own object: a trigger, or a solid without a body
    int standaloneIndex = -1;                   // slot in BulletSimulation::standalone while in the world
    Placement synced;                           // world placement, or placement relative to the body, as last pushed
    btTransform offset;  // shape frame in the body frame (attached), or in the object frame (own object)
    int compoundIndex = -1;
    int layer = 0;
};

struct BodyState final : PlacementWatch {
    enum class Mode { OUTSIDE, DYNAMIC, KINEMATIC, PARKED };
    void OnTransformChanged(Transform& transform) override;

    Rigidbody* owner = nullptr;
    bool enabled = false;  // active and enabled as of the last flush
    int queueSlot = -1;    // place in the body queue, -1 when not queued
    int rebuildSlot = -1;  // place in the rebuild queue, -1 when not queued
    Mode mode = Mode::OUTSIDE;
    std::unique_ptr<btEmptyShape> empty;  // the shape of a body without solid colliders
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderState*> solids;  // by serial; compound child i is solids[i]
    std::vector<ColliderState*> triggers;
    SceneObject* layerSource = nullptr;  // the object of the first solid collider, else the body's own
    int layer = 0;
    int bodyIndex = -1;    // slot in BulletSimulation::bodies
    int movingIndex = -1;  // slot in BulletSimulation::moving (dynamic and kinematic bodies)
    Placement synced;      // world placement last read from or written to the transform
    btTransform previous;  // poses after the last two steps, for interpolation
    btTransform current;
    bool awakeLastStep = false;
};

class BulletSimulation {
public:
    explicit BulletSimulation(PhysicsWorld& physics);
    ~BulletSimulation();
    BulletSimulation(const BulletSimulation&) = delete;
    BulletSimulation& operator=(const BulletSimulation&) = delete;

    // Component state; the owner keeps it and hands it back with Forget when destroyed.
    std::unique_ptr<BodyState> CreateBody(Rigidbody& owner);
    std::unique_ptr<ColliderState> CreateCollider(Collider& owner);
    void QueueBody(BodyState& state);  // enabled, disabled or reconfigured: rebuilt at the next flush
    void QueueCollider(ColliderState& state);
    void ForgetBody(BodyState& state);
    void ForgetCollider(ColliderState& state);

    // The frame loop
    void Step(float seconds);
    void WriteInterpolated(float alpha);
    void Flush();           // pending activations, rebuilds and mode changes
    void PushTransforms();  // layer changes and transforms moved outside the simulation
    void OnGravityChanged();
    void OnLayerMatrixChanged() { filtersDirty = true; }

    // Live changes from Rigidbody
    void ApplyMass(BodyState& state);
    void ApplyDynamicSettings(BodyState& state);  // factors, damping, gravity, continuous detection
    void TeleportFromTransform(BodyState& state);
    void OnDetectCollisionsChanged(BodyState& state);
    static btVector3 Masked(const Rigidbody& body, Vec3 velocity, bool angular);

    // Queries
    bool Raycast(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask, bool hitTriggers, RaycastHit& hit);
    int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask, bool hitTriggers,
                   std::span<Collider*> results);

    // Called from collision detection for a pair with a trigger: notes each pair of parts that overlaps.
    void RecordTriggerOverlaps(const btCollisionObject& a, const btCollisionObject& b);

    // The collider a contact or hit on `object` (child `index` of a compound) belongs to.
    static ColliderState* ColliderOf(const btCollisionObject* object, int index);

    // Called by the watches: the placement or layer of this body or collider may have changed.
    void MarkMoved(BodyState& state);
    void MarkMoved(ColliderState& state);
    const BodyState* writing = nullptr;  // the body whose pose is being written back to its transform

private:
    struct TriggerPair {
        uint64_t serialA, serialB;  // serialA < serialB
        Handle<Collider> a, b;
        Handle<SceneObject> bodyObjectA, bodyObjectB;  // objects of the bodies they moved with, if any
    };

    void Detach(ColliderState& state);
    void Attach(ColliderState& state);
    void MarkRebuild(BodyState& state);
    void Rebuild(BodyState& state);
    void RemoveBody(BodyState& state);
    void AddObject(ColliderState& state);
    void RemoveObject(ColliderState& state);
    void Refilter(btCollisionObject& object, int layer);
    void TeleportBody(BodyState& state, const btTransform& pose);
    void Rescale(BodyState& state);
    void UpdateFollowers(BodyState& state, const btTransform& pose);
    void WriteTransform(BodyState& state, const btTransform& pose);
    void Watch(PlacementWatch& watch, SceneObject& object);
    void Unwatch(PlacementWatch& watch);
    void PushBody(BodyState& state, bool refilter);
    void PushCollider(ColliderState& collider, bool refilter);
    void ApplyPending();
    void AfterStep();
    void CollectTriggers();
    void Deliver(const TriggerPair& pair, bool enter);
    btTransform OffsetInBody(const ColliderState& collider, const BodyState& body) const;
    BodyState* FindBody(const SceneObject& object) const;
    struct Filter {
        int group, mask;  // Bullet's broadphase filter: the layer's bit and the layers it meets
    };
    Filter FilterOf(const btCollisionObject& object, int layer) const;

    PhysicsWorld& physics;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    uint64_t nextSerial = 1;
    std::vector<BodyState*> bodies;          // every body in the Bullet world
    std::vector<BodyState*> moving;          // the dynamic and kinematic ones
    std::vector<ColliderState*> standalone;  // colliders with an object of their own in the world
    // The queues and dirty lists below are in the order things were listed. An entry taken off
    // before it is handled leaves a null that the reader skips, so forgetting a state costs the
    // same however long the lists are.
    std::vector<BodyState*> bodyQueue;
    std::vector<ColliderState*> colliderQueue;
    std::vector<BodyState*> rebuildQueue;
    std::vector<BodyState*> flushBodies;  // scratch of Flush, which may queue more while it runs
    std::vector<ColliderState*> flushColliders;
    std::vector<BodyState*> flushRebuilds;
    std::vector<BodyState*> flushSpread;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  // freed once bodies no longer use them
    bool filtersDirty = false;
    // Bodies and standalone colliders whose transforms or layers changed since the last push: only
    // these are compared and synced, so untouched blocks cost nothing per step.
    std::vector<BodyState*> dirtyBodies;
    std::vector<ColliderState*> dirtyColliders;
    std::vector<BodyState*> pushBodies;  // scratch of PushTransforms
    std::vector<ColliderState*> pushColliders;

    std::vector<TriggerPair> pairs;  // overlapping after the last step, by serials
    std::vector<TriggerPair> scratchPairs;
    std::vector<std::pair<ColliderState*, ColliderState*>> triggerOverlaps;  // of the running step
    std::vector<TriggerPair> exits, enters;                                 // scratch of CollectTriggers
    std::vector<Handle<Component>> deliverTargets;                          // scratch of Deliver
};

}  // namespace engine
