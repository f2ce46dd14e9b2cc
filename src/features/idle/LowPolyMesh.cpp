/*
 * Turns simple solids into triangles collected in one mesh, which Build hands over before starting
 * a new one. The shapes all end in Triangle, which computes the flat normal and appends three
 * fresh vertices, so corner order alone decides which way a face looks. Land is made from rings of
 * XZ points: JaggedRing and Scaled produce them, Cap fills one and Band joins two by index.
 * Variation comes from a seeded hash, so equal arguments give equal shapes.
 */
#include "src/features/idle/LowPolyMesh.h"

#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// A small deterministic generator: the island looks the same on every run.
float Hash01(uint32_t seed, uint32_t index) {
    // Unsigned arithmetic wraps on overflow, so the mixing is well defined for any seed and index.
    uint32_t x = seed * 0x9E3779B9u + index * 0x85EBCA6Bu + 0x27d4eb2du;
    x ^= x >> 15;
    x *= 0x2c1b3c6dU;
    x ^= x >> 12;
    x *= 0x297a2d39U;
    x ^= x >> 15;
    // The low 24 bits fit a float exactly, giving a value from 0 to 1 with both ends possible.
    return static_cast<float>(x & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

// Rotates about Y; at 90 degrees +x goes to -z, so (1, 0, 0) becomes (0, 0, -1).
Vec3 Turn(Vec3 v, float yawDegrees) {
    if (yawDegrees == 0.0f) return v;
    const float a = glm::radians(yawDegrees);
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace

void LowPolyMesh::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color) {
    Vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    // Triangles of almost no area are dropped, as dividing by a zero length would give an invalid
    // normal.
    if (length <= 1e-8f) return;
    normal /= length;
    // Read before the vertices are added, so the new indices point past those already in the mesh.
    const auto first = static_cast<uint32_t>(mesh.positions.size());
    for (const Vec3& p : {a, b, c}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(normal);
        mesh.uvs.emplace_back(0.0f);
        mesh.colors.push_back(color);
    }
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
}

// The corners should lie in one plane in order around the edge; otherwise the halves get different
// normals and a crease shows along a-c.
void LowPolyMesh::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

void LowPolyMesh::Box(Vec3 center, Vec3 size, Color color, float yaw) {
    const Vec3 h = size * 0.5f;
    // Arguments of -1 or 1 pick a corner. For size (4, 2, 3), p(1, 1, -1) is (2, 1, -1.5) from the
    // centre before the turn.
    auto p = [&](float x, float y, float z) { return center + Turn({x * h.x, y * h.y, z * h.z}, yaw); };
    // Faces wound counter-clockwise seen from outside.
    Quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), color);      // top
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), color);  // bottom
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), color);      // +z
    Quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), color);  // -z
    Quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), color);      // +x
    Quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), color);  // -x
}

// The base's y is its depth along Z. A base of (4.6, 3.6) at (0, 2, 0) with height 1.8 gives a
// ridge from x -2.3 to 2.3 at y 3.8, and eaves at z ±1.8.
void LowPolyMesh::GableRoof(Vec3 b, Vec2 base, float height, Color color, Color gableColor) {
    const float x = base.x * 0.5f, z = base.y * 0.5f;
    const Vec3 ridge0 = b + Vec3(-x, height, 0.0f), ridge1 = b + Vec3(x, height, 0.0f);
    const Vec3 c00 = b + Vec3(-x, 0, -z), c10 = b + Vec3(x, 0, -z), c01 = b + Vec3(-x, 0, z), c11 = b + Vec3(x, 0, z);
    Quad(c01, c11, ridge1, ridge0, color);  // +z slope
    Quad(c10, c00, ridge0, ridge1, color);  // -z slope
    Triangle(c11, c10, ridge1, gableColor);
    Triangle(c00, c01, ridge0, gableColor);
    Quad(c00, c10, c11, c01, gableColor);  // underside
}

void LowPolyMesh::Frustum(Vec3 b, float r0, float r1, float height, int sides, Color color, float yaw) {
    const Vec3 top = b + Vec3(0.0f, height, 0.0f);
    for (int i = 0; i < sides; ++i) {
        // With 6 sides each step is 60 degrees, and the last side ends a full turn from the first.
        // A count of zero or less adds nothing.
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(sides) + glm::radians(yaw);
        const float a1 =
            glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(sides) + glm::radians(yaw);
        const Vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
        const Vec3 p0 = b + d0 * r0, p1 = b + d1 * r0;
        if (r1 > 0.0f) {
            const Vec3 q0 = top + d0 * r1, q1 = top + d1 * r1;
            // Angles grow from +x towards +z, so p1 comes before p0 to make the side face
            // outwards.
            Quad(p1, p0, q0, q1, color);
            Triangle(top, q1, q0, color);
        } else {
            // Without a top radius the side narrows to one point and needs no top disc.
            Triangle(p1, p0, top, color);
        }
        Triangle(b, p0, p1, color);
    }
}

void LowPolyMesh::Ball(Vec3 center, Vec3 radii, Color color, float jitter, uint32_t seed) {
    // The golden ratio, about 1.618, which places these twelve points at the corners of a regular
    // icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::array<Vec3, 12> v = {Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0),
                              Vec3(0, -1, t), Vec3(0, 1, t), Vec3(0, -1, -t), Vec3(0, 1, -t),
                              Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)};
    for (size_t i = 0; i < v.size(); ++i) {
        // Maps the hash from 0..1 to -1..1, so a jitter of 0.2 scales a corner by 0.8 to 1.2.
        // Corners move before the faces are built, so neighbouring faces still meet.
        const float push = 1.0f + jitter * (Hash01(seed, static_cast<uint32_t>(i)) * 2.0f - 1.0f);
        v[i] = center + glm::normalize(v[i]) * radii * push;
    }
    static constexpr std::array<std::array<int, 3>, 20> FACES = {
        {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
         {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
         {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}}};
    for (const auto& f : FACES) {
        // Facets a shade apart, as a painted low-poly model has them.
        const float shade = 0.92f + 0.1f * Hash01(seed + 7u, static_cast<uint32_t>(f[0] * 31 + f[1]));
        Triangle(v[f[0]], v[f[1]], v[f[2]], Color(Vec3(color) * shade, color.a));
    }
}

void LowPolyMesh::Cap(Vec3 center, const std::vector<Vec2>& ring, Color color) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        // A fan around the centre; b goes before a so that a ring running from +x to +z, as
        // JaggedRing makes it, faces up. Ring points are offsets from the centre.
        Triangle(center, center + Vec3(b.x, 0.0f, b.y), center + Vec3(a.x, 0.0f, a.y), color);
    }
}

void LowPolyMesh::Band(const std::vector<Vec2>& outer, float outerY, const std::vector<Vec2>& inner, float innerY,
                       Color color) {
    // Points are paired by index, so extra points of a longer ring are ignored.
    const size_t n = std::min(outer.size(), inner.size());
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Vec3 o0(outer[i].x, outerY, outer[i].y), o1(outer[j].x, outerY, outer[j].y);
        const Vec3 i0(inner[i].x, innerY, inner[i].y), i1(inner[j].x, innerY, inner[j].y);
        // One shade from 0.94 to 1.02 per segment, shared by its two triangles. The point count is
        // the seed, so bands with equal counts repeat the same shades.
        const float shade = 0.94f + 0.08f * Hash01(static_cast<uint32_t>(n), static_cast<uint32_t>(i));
        const Color c(Vec3(color) * shade, color.a);
        Triangle(o0, i0, i1, c);
        Triangle(o0, i1, o1, c);
    }
}

std::shared_ptr<engine::Mesh> LowPolyMesh::Build(std::string name) {
    auto out = std::make_shared<engine::Mesh>(std::move(mesh));
    out->name = std::move(name);
    out->MarkChanged();
    // A moved-from mesh has no guaranteed content; a new one makes Empty true and the builder
    // usable again.
    mesh = engine::Mesh{};
    return out;
}

std::vector<Vec2> LowPolyMesh::JaggedRing(int count, float radius, float jitter, uint32_t seed, Vec2 stretch) {
    std::vector<Vec2> ring;
    ring.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(count);
        // Radius 10 with jitter 0.1 gives 9 to 11 before the stretch. Angles are not jittered, so
        // the points keep their order around the origin.
        const float r = radius * (1.0f + jitter * (Hash01(seed, static_cast<uint32_t>(i)) * 2.0f - 1.0f));
        ring.emplace_back(std::cos(angle) * r * stretch.x, std::sin(angle) * r * stretch.y);
    }
    return ring;
}

// Order and count are kept, so Band can pair the result with the source ring point by point.
std::vector<Vec2> LowPolyMesh::Scaled(const std::vector<Vec2>& ring, float factor) {
    std::vector<Vec2> out(ring);
    for (Vec2& p : out) p *= factor;
    return out;
}

}  // namespace blockfall
