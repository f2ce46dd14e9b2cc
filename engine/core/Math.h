#pragma once
// Vector types of the engine: glm under short names.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a; components above 1 are allowed (HDR tints)

inline constexpr Quat QUAT_IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual game-editor order).
Quat QuatFromEuler(Vec3 degrees);
// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of QuatFromEuler.
Vec3 EulerFromQuat(Quat rotation);

// Axis-aligned box given by centre and half extents.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};

    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    Vec3 Size() const { return extents * 2.0f; }
    static Bounds FromMinMax(Vec3 min, Vec3 max) { return Bounds{(min + max) * 0.5f, (max - min) * 0.5f}; }
    void Encapsulate(Vec3 point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }
    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
    }
};

}  // namespace engine
