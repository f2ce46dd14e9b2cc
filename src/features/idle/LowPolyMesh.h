#pragma once
// Builds the island's flat-shaded, vertex-coloured meshes from simple solids: boxes, roofs,
// prisms and cones, spheres of few faces, and jagged rings of land. Every face gets its own
// vertices, so light picks out each facet.
//
//   LowPolyMesh hut;
//   hut.Box({0, 1, 0}, {4, 2, 3}, WALL);
//   hut.GableRoof({0, 2, 0}, {4.6f, 3.6f}, 1.8f, ROOF);
//   std::shared_ptr<engine::Mesh> mesh = hut.Build("Hut");
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace blockfall {

class LowPolyMesh {
public:
    // One triangle, facing the side cross(b - a, c - a) points to.
    void Triangle(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Color color);
    // Two triangles a-b-c and a-c-d.
    void Quad(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 d, engine::Color color);
    // An axis-aligned box by its centre and full size; `yaw` turns it about Y (degrees).
    void Box(engine::Vec3 center, engine::Vec3 size, engine::Color color, float yaw = 0.0f);
    // A roof of two slopes along X over a base of `base` (x, z) at `bottomCenter`, `height` tall.
    void GableRoof(engine::Vec3 bottomCenter, engine::Vec2 base, float height, engine::Color color,
                   engine::Color gableColor);
    // A frustum (a cone when topRadius is 0) of `sides` faces standing on `bottomCenter`.
    void Frustum(engine::Vec3 bottomCenter, float bottomRadius, float topRadius, float height, int sides,
                 engine::Color color, float yaw = 0.0f);
    // A faceted ball: an icosahedron, its corners pushed in or out by `jitter` (seeded).
    void Ball(engine::Vec3 center, engine::Vec3 radii, engine::Color color, float jitter = 0.0f, uint32_t seed = 1);
    // A flat polygon at height y (facing up) through the given XZ points around `center`.
    void Cap(engine::Vec3 center, const std::vector<engine::Vec2>& ring, engine::Color color);
    // The band between two XZ rings of the same point count, at heights y0 (outer) and y1 (inner
    // top edge), facing outwards: the cliffs and beaches of the island.
    void Band(const std::vector<engine::Vec2>& outer, float outerY, const std::vector<engine::Vec2>& inner,
              float innerY, engine::Color color);

    bool Empty() const { return mesh.positions.empty(); }
    // The mesh built so far (bounds and colours set); the builder is left empty.
    std::shared_ptr<engine::Mesh> Build(std::string name);

    // A ring of `count` points about the origin of radius `radius`, each moved by up to
    // ±`jitter` × radius along its ray (seeded): the outline of a piece of land.
    static std::vector<engine::Vec2> JaggedRing(int count, float radius, float jitter, uint32_t seed,
                                                engine::Vec2 stretch = engine::Vec2(1.0f));
    // The same ring scaled about the origin.
    static std::vector<engine::Vec2> Scaled(const std::vector<engine::Vec2>& ring, float factor);

private:
    engine::Mesh mesh;
};

}  // namespace blockfall
