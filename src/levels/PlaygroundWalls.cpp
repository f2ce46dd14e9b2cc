/*
 * Makes the wall segments once and fits them to a level as a separate step. Build creates them
 * with mesh, material and collider but no placement, so LayOut has to run before they stand
 * anywhere useful, and can run again with other sizes. LayOut rewrites each segment's whole local
 * transform from the radius and half width, so nothing carries over from an earlier layout.
 */
#include "src/levels/PlaygroundWalls.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/levels/EnvironmentController.h"

namespace blockfall::PlaygroundWalls {
namespace {

constexpr float SEGMENT_OVERLAP = 0.01f;  // world units each segment runs into the next: no seam shows

engine::SceneObject& AddSegment(engine::SceneObject& parent, int layer, const std::shared_ptr<engine::Mesh>& cube,
                                const std::shared_ptr<engine::Material>& material) {
    engine::SceneObject& segment = parent.GetWorld().CreateObject("Segment", &parent);
    segment.SetLayer(layer);
    segment.AddComponent<engine::MeshRenderer>(cube, material);
    // A unit cube scaled to the segment: the collider runs from the ground to COLLIDER_HEIGHT.
    auto* collider = segment.AddComponent<engine::BoxCollider>();
    // Sizes here are in the segment's local units, which Place scales by HEIGHT. 12 / 0.6 gives a
    // height of 20 centred at 9.5, so the box spans -0.5 to 19.5 locally; scaled and centred at y
    // = 0.3 that is 0 to 12. It holds only while LayOut uses HEIGHT for the scale and half of it
    // for the centre.
    collider->SetSize({1.0f, COLLIDER_HEIGHT / HEIGHT, 1.0f});
    collider->SetCenter({0.0f, (COLLIDER_HEIGHT / HEIGHT - 1.0f) * 0.5f, 0.0f});
    return segment;
}

void Place(engine::SceneObject& segment, engine::Vec3 centre, float yawDegrees, engine::Vec3 size) {
    engine::Transform& transform = segment.GetTransform();
    transform.SetLocalPosition(centre);
    transform.SetLocalEulerAngles({0.0f, yawDegrees, 0.0f});
    transform.SetLocalScale(size);
}

}  // namespace

float Thickness(float radius) {
    return THICKNESS_RATIO * std::max(radius, 0.0f);
}

void Build(engine::SceneObject& walls, int layer, const std::shared_ptr<engine::Material>& material) {
    engine::World& world = walls.GetWorld();
    auto cube = engine::Mesh::Cube(1.0f);
    engine::SceneObject& circle = world.CreateObject(EnvironmentController::CIRCLE_WALLS_NAME, &walls);
    for (int i = 0; i < 2 * SEGMENTS_PER_ARC; ++i) AddSegment(circle, layer, cube, material);
    engine::SceneObject& sides = world.CreateObject(EnvironmentController::RECTANGLE_WALLS_NAME, &walls);
    for (int i = 0; i < 2; ++i) AddSegment(sides, layer, cube, material);
}

void LayOut(engine::SceneObject& circle, engine::SceneObject& sides, float radius, float halfWidth) {
    const float thickness = Thickness(radius);
    // Where the round wall's inner face meets the side walls' lines.
    const float start = std::acos(std::clamp(halfWidth / std::max(radius, 1e-4f), 0.0f, 1.0f));
    // At least 1, so that nodes with fewer than two segments do not divide by zero below.
    const int perArc = std::max(circle.GetChildCount() / 2, 1);
    // For radius 10 and half width 5, start is acos(0.5), or 60 degrees, which leaves each arc 60
    // degrees and each of 24 segments 2.5. A half width of the radius or more gives start 0, and
    // the two arcs close into a full circle.
    const float step = (glm::pi<float>() - 2.0f * start) / static_cast<float>(perArc);
    const float centreRadius = radius + 0.5f * thickness;
    // The tangent gives the length at which neighbouring segments meet at their outer faces;
    // measured at the inner radius, they would leave wedge-shaped gaps outside. Radius 10 with a
    // 2.5 degree step gives about 0.46.
    const float length = 2.0f * (radius + thickness) * std::tan(0.5f * step) + SEGMENT_OVERLAP;
    for (int i = 0; i < circle.GetChildCount(); ++i) {
        const bool near = i >= perArc;
        // The added half step aims at the middle of a segment: in the example above the far arc
        // starts at 61.25 degrees and the near one at 241.25.
        const float angle = (near ? glm::pi<float>() : 0.0f) + start + step * (static_cast<float>(i % perArc) + 0.5f);
        // The segment's local x points out from the centre.
        Place(*circle.GetChild(i), {centreRadius * std::cos(angle), 0.5f * HEIGHT, centreRadius * std::sin(angle)},
              -glm::degrees(angle), {thickness, HEIGHT, length});
    }
    // The sides run to the round wall's outer face, so the corners are closed.
    const float outer = radius + thickness;
    // Clamped to zero when the side lines lie outside the round wall, where the root would
    // otherwise be of a negative number.
    const float halfLength = std::sqrt(std::max(outer * outer - halfWidth * halfWidth, 0.0f));
    for (int i = 0; i < sides.GetChildCount(); ++i) {
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (halfWidth + 0.5f * thickness);
        Place(*sides.GetChild(i), {x, 0.5f * HEIGHT, 0.0f}, 0.0f, {thickness, HEIGHT, 2.0f * halfLength});
    }
}

}  // namespace blockfall::PlaygroundWalls
