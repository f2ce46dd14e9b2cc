#pragma once
// The physics of a World: it steps rigid bodies at every fixed step, reports trigger overlaps,
// filters contacts by a 32-layer collision matrix and answers ray and box queries.
//
// Each fixed step (the world's PHYSICS_STEP hook): pending activations and shape changes are
// applied, layer changes and moved transforms are pushed to the simulation, forces and kinematic
// moves are applied, the simulation steps by Time::FIXED_DELTA_TIME, the poses of moving bodies
// are written to their transforms, then trigger exits and enters of that step are delivered to
// the components of both objects, in an order that depends only on creation order.
//
// Queries see colliders enabled or disabled since the last step, but placements and layers only
// as of the last step or SyncTransforms().
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class BulletSimulation;
class Collider;
class Component;

// Where a ray first met a collider.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};       // world space
    Vec3 normal{0.0f};      // unit surface normal at the point
    float distance = 0.0f;  // metres from the ray's origin
};

class PhysicsWorld final : public WorldExtension {
public:
    static constexpr float DEFAULT_CONTACT_OFFSET = 0.01f;      // metres: shapes this close count as touching
    static constexpr Vec3 DEFAULT_GRAVITY{0.0f, -9.81f, 0.0f};  // metres per second squared
    static constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;
    static constexpr int IGNORE_RAYCAST_LAYER = 2;
    static constexpr uint32_t DEFAULT_RAYCAST_LAYERS = ~(1u << IGNORE_RAYCAST_LAYER);
    static constexpr float MAX_RAY_DISTANCE = 10000.0f;  // metres; longer rays are cut to this
    static constexpr float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 GetGravity() const { return gravity; }
    void SetGravity(Vec3 value);

    // The collision matrix: whether objects on layers a and b touch (every pair does by default).
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;
    uint32_t GetLayerCollisionMask(int layer) const;  // bit i set when `layer` touches layer i

    // The first collider on a layer of `layerMask` that a ray from `origin` along `direction`
    // meets within `maxDistance`; false, with `hit` untouched, when there is none.
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITE_DISTANCE,
                 uint32_t layerMask = DEFAULT_RAYCAST_LAYERS, bool hitTriggers = false);
    // Colliders on layers of `layerMask` overlapping the box, in creation order, written to
    // `results`; returns how many were written (at most results.size()).
    int OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat rotation = QUAT_IDENTITY,
                   uint32_t layerMask = ALL_LAYERS, bool hitTriggers = false);

    // Pushes transforms set directly since the last step to the simulation now.
    void SyncTransforms();

    World& GetWorld() const { return world; }

private:
    friend class BulletSimulation;
    friend class Rigidbody;
    friend class Collider;

    // Calls the trigger callback of a component (Component lets PhysicsWorld, not its helpers, do so).
    static void DeliverTrigger(Component& component, Collider& other, bool enter);

    World& world;
    Vec3 gravity = DEFAULT_GRAVITY;
    std::array<uint32_t, SceneObject::LAYER_COUNT> layerMasks;  // row i: the layers layer i meets
    std::unique_ptr<BulletSimulation> simulation;
    int stepHook = 0;
    int interpolationHook = 0;
};

}  // namespace engine
