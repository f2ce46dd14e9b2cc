/*
 * Checks arguments and holds the gravity and layer matrix, while BulletSimulation does the actual
 * stepping and querying. Two world hooks drive it: one steps the simulation at a fixed interval,
 * the other writes interpolated poses once the fixed steps of a frame are done. Bad arguments to
 * the setters and queries are logged and leave the stored settings and the caller's results
 * untouched.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BulletSimulation.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

constexpr const char* LOG_CONTEXT = "Physics";

bool IsLayer(int layer) { return layer >= 0 && layer < SceneObject::LAYER_COUNT; }

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world(world) {
    // The array has no initializer of its own, so without this the rows would start with
    // indeterminate values.
    layerMasks.fill(ALL_LAYERS);
    simulation = std::make_unique<BulletSimulation>(*this);
    stepHook = world.AddHook(FrameHook::PHYSICS_STEP, [this] { simulation->Step(Time::FIXED_DELTA_TIME); });
    interpolationHook = world.AddHook(FrameHook::AFTER_FIXED_STEPS, [this] {
        const Time& time = this->world.GetTime();
        // How far the frame lies past the last fixed step, as a fraction of a step: 5 ms over with
        // a 20 ms step gives 0.25. The clamp caps a leftover longer than one step at 1.
        const float alpha = std::clamp((time.time - time.fixedTime) / Time::FIXED_DELTA_TIME, 0.0f, 1.0f);
        simulation->WriteInterpolated(alpha);
    });
}

PhysicsWorld::~PhysicsWorld() {
    // The hooks capture this object and use the simulation, so they must be gone before the
    // members are destroyed.
    world.RemoveHook(stepHook);
    world.RemoveHook(interpolationHook);
}

void PhysicsWorld::SetGravity(Vec3 value) {
    if (!IsFinite(value)) {
        Log::Error("Gravity must be finite", LOG_CONTEXT);
        return;
    }
    gravity = value;
    simulation->OnGravityChanged();
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (!IsLayer(a) || !IsLayer(b)) {
        Log::Error("Layer collision needs layers in 0..31, not " + std::to_string(a) + " and " + std::to_string(b),
                   LOG_CONTEXT);
        return;
    }
    const uint32_t bitA = 1u << a, bitB = 1u << b;
    // Both rows change, which keeps the matrix symmetric: parting layers 2 and 5 clears bit 5 of
    // row 2 and bit 2 of row 5.
    layerMasks[size_t(a)] = collide ? layerMasks[size_t(a)] | bitB : layerMasks[size_t(a)] & ~bitB;
    layerMasks[size_t(b)] = collide ? layerMasks[size_t(b)] | bitA : layerMasks[size_t(b)] & ~bitA;
    simulation->OnLayerMatrixChanged();
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    if (!IsLayer(a) || !IsLayer(b)) return false;
    return (layerMasks[size_t(a)] >> b) & 1u;
}

uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return IsLayer(layer) ? layerMasks[size_t(layer)] : 0u;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           bool hitTriggers) {
    const float length = glm::length(direction);
    // An infinite maxDistance is allowed and gets cut below, but NaN would slip through both the
    // <= 0 test and std::min.
    if (!IsFinite(origin) || !std::isfinite(length) || length <= 0.0f || std::isnan(maxDistance)) {
        Log::Error("A ray needs a finite origin and a non-zero direction", LOG_CONTEXT);
        return false;
    }
    if (maxDistance <= 0.0f) return false;
    // Dividing by the length makes maxDistance count metres whatever vector the caller gives: (0,
    // 0, 5) is passed on as (0, 0, 1).
    return simulation->Raycast(origin, direction / length, std::min(maxDistance, MAX_RAY_DISTANCE), layerMask,
                               hitTriggers, hit);
}

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat rotation,
                             uint32_t layerMask, bool hitTriggers) {
    if (!IsFinite(center) || !IsFinite(halfExtents) || glm::any(glm::lessThan(halfExtents, Vec3(0.0f)))) {
        Log::Error("A box query needs a finite centre and non-negative half extents", LOG_CONTEXT);
        return 0;
    }
    if (results.empty()) return 0;
    return simulation->OverlapBox(center, halfExtents, rotation, layerMask, hitTriggers, results);
}

void PhysicsWorld::SyncTransforms() {
    // The same order as at the start of a step: queued changes first, then moved transforms.
    simulation->Flush();
    simulation->PushTransforms();
}

void PhysicsWorld::DeliverTrigger(Component& component, Collider& other, bool enter) {
    // A throwing component is logged and the other callbacks still run, as everywhere in the frame loop.
    try {
        if (enter)
            component.OnTriggerEnter(other);
        else
            component.OnTriggerExit(other);
    } catch (const std::exception& e) {
        Log::Exception(e.what(), component.ToString());
    } catch (...) {
        Log::Exception("unknown exception", component.ToString());
    }
}

}  // namespace engine
