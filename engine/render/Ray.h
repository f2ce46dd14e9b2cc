#pragma once
// A half-line from an origin along a unit direction, and where it meets a plane.
#include <optional>

#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length

    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
    // Distance along the ray to the plane through `point` with normal `normal`; nullopt when the
    // ray runs parallel to the plane or points away from it.
    std::optional<float> IntersectPlane(Vec3 point, Vec3 normal) const {
        const float facing = glm::dot(direction, normal);
        if (std::abs(facing) < 1e-6f) return std::nullopt;
        const float distance = glm::dot(point - origin, normal) / facing;
        if (distance < 0.0f) return std::nullopt;
        return distance;
    }
};

}  // namespace engine
