#pragma once
// Colliders: the solid or trigger shapes of a scene object, in its local units and scaled with it.
// A collider belongs to the nearest active Rigidbody on its object or above; without one it is static.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderState;

// A collider's geometry in the collider's own (unscaled) units.
struct ColliderShape {
    enum class Kind { BOX, CAPSULE };
    Kind kind = Kind::BOX;
    Vec3 center{0.0f};
    Vec3 size{1.0f};      // box: edge lengths
    float radius = 0.5f;  // capsule
    float height = 2.0f;  // capsule: end to end, caps included
    int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
};

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports overlaps (OnTriggerEnter/OnTriggerExit) and pushes nothing.
    bool IsTrigger() const { return trigger; }
    void SetTrigger(bool value);
    // The body this collider moves with: the nearest active Rigidbody on this object or above, or null.
    Rigidbody* GetAttachedRigidbody() const;
    // Volume in cubic metres after the object's scale.
    float GetVolume() const;
    virtual ColliderShape GetShape() const = 0;

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;
    void ShapeChanged();  // subclasses call it when their geometry changes

private:
    friend class BulletSimulation;

    bool trigger = false;
    PhysicsWorld* physics = nullptr;
    std::unique_ptr<ColliderState> state;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vec3 size, Vec3 center = Vec3(0.0f)) : center(center), size(size) {}

    Vec3 GetCenter() const { return center; }
    void SetCenter(Vec3 value);
    Vec3 GetSize() const { return size; }
    void SetSize(Vec3 value);  // edge lengths in local units
    ColliderShape GetShape() const override;

private:
    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

class CapsuleCollider final : public Collider {
public:
    enum class Direction { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };

    CapsuleCollider() = default;
    CapsuleCollider(float radius, float height, Direction direction = Direction::Y_AXIS)
        : radius(radius), height(height), direction(direction) {}

    Vec3 GetCenter() const { return center; }
    void SetCenter(Vec3 value);
    float GetRadius() const { return radius; }
    void SetRadius(float value);  // local units, scaled by the larger scale across the axis
    float GetHeight() const { return height; }
    void SetHeight(float value);  // end to end, caps included; local units along the axis
    Direction GetDirection() const { return direction; }
    void SetDirection(Direction value);
    ColliderShape GetShape() const override;

private:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    Direction direction = Direction::Y_AXIS;
};

}  // namespace engine
