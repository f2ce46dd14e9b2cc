/*
 * Enters grounds and openings in the world's RenderWorld on enable, takes them out on disable, and
 * works out their world-space measures from the object's transform.
 */
#include "engine/render/Ground.h"

#include <cmath>

#include "engine/render/RenderWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

float Ground::GetHeight() const { return GetTransform().GetPosition().y; }

Bounds Ground::GetBounds() const {
    // Bounds takes half extents, so the default 60 by 60 gives 30 along X and Z.
    return Bounds{GetTransform().GetPosition(), Vec3(size.x * 0.5f, 0.0f, size.y * 0.5f)};
}

void Ground::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void Ground::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

// The absolute value keeps a mirrored object's radius positive: 0.5 at X scale -2 gives 1.
float GroundOpening::GetWorldRadius() const { return radius * std::abs(GetTransform().GetLossyScale().x); }

Vec3 GroundOpening::GetCenter() const { return GetTransform().GetPosition(); }

void GroundOpening::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void GroundOpening::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

}  // namespace engine
