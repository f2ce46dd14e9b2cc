#pragma once
// The playground's walls: a round wall cut by two straight side walls, low to look over, with
// colliders reaching far up so that no flying block leaves. Built once with the game scene and laid
// out around every level, their inner faces on the lines the level gives.
#include <memory>

namespace engine {
class Material;
class SceneObject;
}  // namespace engine

namespace blockfall::PlaygroundWalls {

constexpr float HEIGHT = 0.6f;             // world units
constexpr float COLLIDER_HEIGHT = 12.0f;   // world units
constexpr float THICKNESS_RATIO = 0.035f;  // of the round wall's radius: the same on screen for every level
constexpr int SEGMENTS_PER_ARC = 24;

// "CircleWalls" (a far and a near arc of segments) and "RectangleWalls" (the two sides) under `walls`.
void Build(engine::SceneObject& walls, int layer, const std::shared_ptr<engine::Material>& material);
// Puts the inner faces on the circle of `radius` and on the lines x = ±halfWidth; the arcs stop at
// the side walls. Lays out whatever segments the nodes hold (the first half of the round wall's the
// far arc, the first side at -x).
void LayOut(engine::SceneObject& circle, engine::SceneObject& sides, float radius, float halfWidth);
// World units of a wall's thickness around a round wall of this inner radius.
float Thickness(float radius);

}  // namespace blockfall::PlaygroundWalls
