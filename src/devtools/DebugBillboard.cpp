#include "src/devtools/DebugBillboard.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace blockfall {

void DebugBillboard::LateUpdate() {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera) return;
    engine::Transform& transform = GetTransform();
    // Looking at the camera's position mirrored through this object: away from the camera.
    const engine::Vec3 direction = transform.GetPosition() - camera->GetTransform().GetPosition();
    if (glm::length(direction) < 1e-6f || glm::length(glm::cross(direction, up)) < 1e-6f * glm::length(direction))
        return;  // no single rotation faces along the up vector
    transform.SetRotation(glm::quatLookAtLH(glm::normalize(direction), glm::normalize(up)));
}

}  // namespace blockfall
