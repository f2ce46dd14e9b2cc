#pragma once
// Places a UI marker over a point of the island: the point projected through the island camera,
// in the canvas units of the marker's parent (anchored at its bottom left).
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

// False when the island camera is missing or the point lies behind it.
bool PlaceOverIsland(engine::SceneObject& marker, engine::Vec3 worldPosition);
// The island point as screen pixels from the bottom left.
engine::Vec2 IslandToScreen(engine::Vec3 worldPosition);

}  // namespace blockfall
