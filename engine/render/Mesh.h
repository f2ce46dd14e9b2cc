#pragma once
// Triangle mesh data shared by renderers, and the generated shapes the game builds from.
//
// Winding: a triangle (a, b, c) faces the side its cross(b - a, c - a) points to, and only that side
// is drawn. The generated low-poly shapes are flat shaded: each face has its own vertices.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;  // per vertex, multiplied with the material; empty means white
    std::vector<uint32_t> indices;
    // Bumped by MarkChanged after editing the vectors, so the GPU copy is uploaded again.
    uint32_t version = 0;

    // Box of the vertices in the mesh's own space; an empty box at the origin for no vertices.
    Bounds LocalBounds() const;
    void MarkChanged() { ++version; }
    // Sets every vertex colour (and makes the colour list as long as the vertex list).
    void SetColors(Color color);

    static std::shared_ptr<Mesh> Cube(float size = 1.0f);  // unit cube centred on the origin
    // Square in the XZ plane facing up (+Y), centred on the origin; vertices 0 and 1 lie on the
    // -Z edge, 2 and 3 on the +Z edge.
    static std::shared_ptr<Mesh> Plane(float size = 1.0f);
    // Flat disc in the XZ plane facing up, radius 0.5 by default (fits a unit square).
    static std::shared_ptr<Mesh> Disc(float radius = 0.5f, int segments = 32);
    // Flat ring in the XZ plane facing up, between the two radii.
    static std::shared_ptr<Mesh> Ring(float innerRadius, float outerRadius, int segments = 48);
    // Upright cylinder along Y, centred on the origin, with caps; smooth sides.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
    // Low-poly decorations with vertex colours, standing on y = 0 and about one unit across;
    // the seed varies the shape (the same seed gives the same mesh).
    static std::shared_ptr<Mesh> Tree(uint32_t seed = 1);
    static std::shared_ptr<Mesh> Rock(uint32_t seed = 1);
    static std::shared_ptr<Mesh> Cactus(uint32_t seed = 1);      // a ribbed column with one or two arms
    static std::shared_ptr<Mesh> SnowyPine(uint32_t seed = 1);   // a slim dark pine with snow on its tiers
    static std::shared_ptr<Mesh> AutumnTree(uint32_t seed = 1);  // a round crown of orange and red lumps
    // A map pin standing on y = 0: a cone pointing down under a round head, about 0.5 across.
    static std::shared_ptr<Mesh> Pin(Color color);
};

}  // namespace engine
