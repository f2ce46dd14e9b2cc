/*
 * Overwrites the object's world rotation every late update, which cancels any turn inherited from
 * its parents. The look direction is taken from a point placed beside the object's current
 * position, so moving the object does not change it.
 */
#include "src/levels/VerticalBillboard.h"

#include <cmath>

#include "engine/scene/SceneObject.h"

namespace blockfall {
namespace {

constexpr float MIN_LOOK_LENGTH = 1e-6f;  // world units: a target this close gives no direction

}  // namespace

engine::Quat VerticalBillboard::LookRotation(engine::Vec3 forward, engine::Vec3 up) {
    if (glm::length(forward) < MIN_LOOK_LENGTH) return engine::QUAT_IDENTITY;
    forward = glm::normalize(forward);
    engine::Vec3 right = glm::cross(up, forward);
    // Looking straight along `up`: any right angle to it will do.
    if (glm::length(right) < MIN_LOOK_LENGTH) right = glm::cross(engine::Vec3(0.0f, 0.0f, 1.0f), forward);
    // Reached when `up` and `forward` both lie along z, where both cross products vanish.
    if (glm::length(right) < MIN_LOOK_LENGTH) right = engine::Vec3(1.0f, 0.0f, 0.0f);
    right = glm::normalize(right);
    // Recomputed because the given `up` need not be at a right angle to `forward`, and the matrix
    // needs three perpendicular axes.
    const engine::Vec3 trueUp = glm::cross(forward, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

void VerticalBillboard::Start() { targetPoint = engine::Vec3(0.0f); }

void VerticalBillboard::LateUpdate() {
    engine::Transform& transform = GetTransform();
    const engine::Vec3 position = transform.GetPosition();
    targetPoint = position + engine::Vec3(0.0f, 0.0f, 1.0f);
    transform.SetRotation(LookRotation(targetPoint - position));
}

}  // namespace blockfall
