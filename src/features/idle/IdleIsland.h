#pragma once
// Assembles the island in its own corner of the game scene, far from the playground and on a
// layer of its own: the "Idle" root with the island (water, beaches, a harbour and a hill, their
// units, decorations and the island camera), the island's pool and its UI.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Scene;
class SceneObject;
struct Mesh;
}  // namespace engine

namespace blockfall {

class Idle;

constexpr int ISLAND_LAYER = 20;
constexpr engine::Vec3 ISLAND_ORIGIN{0.0f, 0.0f, 2000.0f};  // world units, out of the level camera's reach

// Builds the "Idle" root in `scene` and returns its Idle component.
Idle& BuildIdleIsland(engine::Scene& scene);

}  // namespace blockfall
