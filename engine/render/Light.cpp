/*
 * Enters a light in the world's RenderWorld while it is enabled and derives its unit-length
 * direction from the object's transform.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

Vec3 Light::GetDirection() const { return glm::normalize(GetTransform().Forward()); }

void Light::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void Light::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

}  // namespace engine
