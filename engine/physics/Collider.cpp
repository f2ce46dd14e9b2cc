/*
 * Connects box and capsule components to the physics simulation. Enabling, disabling and changes
 * to the trigger flag or geometry queue the collider's state, so they are applied later in a
 * batch. The subclasses hold plain dimensions, hand them out through GetShape and call
 * ShapeChanged after a change. The state is made at the first enable and outlives later disables.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/physics/BulletSimulation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    // OnEnable sets physics before it creates the state, so a state implies a non-null pointer; a
    // collider never enabled has nothing to forget.
    if (state) physics->simulation->ForgetCollider(*state);
}

void Collider::OnEnable() {
    if (!physics) physics = &GetWorld().GetExtension<PhysicsWorld>();
    if (!state) state = physics->simulation->CreateCollider(*this);
    physics->simulation->QueueCollider(*state);
}

void Collider::OnDisable() {
    if (state) physics->simulation->QueueCollider(*state);
}

void Collider::SetTrigger(bool value) {
    if (trigger == value) return;
    trigger = value;
    if (state) physics->simulation->QueueCollider(*state);
}

void Collider::ShapeChanged() {
    if (!state) return;
    physics->simulation->QueueCollider(*state);
    // A body whose shape changes wakes up, unless it is frozen in place.
    if (Rigidbody* body = GetAttachedRigidbody();
        body && !HasAll(body->GetConstraints(), RigidbodyConstraints::FREEZE_ALL))
        body->WakeUp();
}

Rigidbody* Collider::GetAttachedRigidbody() const {
    // The walk starts at the collider's own object and passes over disabled bodies, so an active
    // one higher up can still be found.
    for (const SceneObject* node = &GetSceneObject(); node; node = node->GetParent())
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled()) return body;
    return nullptr;
}

float Collider::GetVolume() const {
    const ColliderShape shape = GetShape();
    const Vec3 scale = glm::abs(GetTransform().GetLossyScale());
    if (shape.kind == ColliderShape::Kind::BOX) {
        const Vec3 size = glm::abs(shape.size) * scale;
        return size.x * size.y * size.z;
    }
    // The same measures the simulation builds the capsule with.
    const int axis = std::clamp(shape.axis, 0, 2);
    // The modulo picks the two axes across: 2 and 0 for axis 1. With radius 0.5, height 2 and
    // scale (2, 1, 1) the radius becomes 1 and the length max(2, 2) = 2, so the cylinder part is
    // empty and a sphere of about 4.19 remains.
    const float radius = std::abs(shape.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float length = std::max(std::abs(shape.height) * scale[axis], 2.0f * radius);
    const float pi = std::numbers::pi_v<float>;
    return pi * radius * radius * (length - 2.0f * radius) + 4.0f / 3.0f * pi * radius * radius * radius;
}

void BoxCollider::SetCenter(Vec3 value) {
    center = value;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 value) {
    size = value;
    ShapeChanged();
}

ColliderShape BoxCollider::GetShape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::BOX;
    shape.center = center;
    shape.size = size;
    return shape;
}

void CapsuleCollider::SetCenter(Vec3 value) {
    center = value;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float value) {
    radius = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    height = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(Direction value) {
    direction = value;
    ShapeChanged();
}

ColliderShape CapsuleCollider::GetShape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::CAPSULE;
    shape.center = center;
    shape.radius = radius;
    shape.height = height;
    shape.axis = static_cast<int>(direction);
    return shape;
}

}  // namespace engine
