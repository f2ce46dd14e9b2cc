/*
 * Builds triangle meshes in code, from plain cubes and discs to seeded low-poly trees, rocks and
 * cacti. The static builders each fill a fresh Mesh. For the decorations, AddFlatCone, AddLump and
 * AddColumn split a solid into faces, AddFlatTriangle gives a face its own vertices and normal,
 * and AddTriangle settles the winding. A decoration passes one ShapeRandom through all its parts,
 * so the number and order of draws belong to the shape: one extra draw changes whatever is built
 * after it from the same seed.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float TAU = 6.28318530718f;

// Small deterministic generator for shape variation (the standard distributions differ between
// compilers, and a seed must give the same tree everywhere).
class ShapeRandom {
public:
    // The multiplication spreads neighbouring seeds far apart, and the added constant gives seed 0
    // a state other than zero, which the shifts in Next01 could never leave.
    explicit ShapeRandom(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    float Next01() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Keeps the low 24 bits and divides by 2^24. A float holds these values exactly, so the
        // result reaches 0 but stays below 1; the builders rely on that when they turn a draw into
        // a count or an index.
        return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x1000000);
    }
    float Range(float low, float high) { return low + (high - low) * Next01(); }

private:
    uint32_t state;
};

// Grows all four vertex lists together, so they stay equally long and the returned index is valid
// in each of them.
uint32_t AddVertex(Mesh& mesh, Vec3 position, Vec3 normal, Vec2 uv, Color color = Color(1.0f)) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(uv);
    mesh.colors.push_back(color);
    return static_cast<uint32_t>(mesh.positions.size() - 1);
}

// Appends indices so the triangle faces `outward` (see the winding rule in Mesh.h).
void AddTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    const Vec3 facing = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    // Swapping two corners reverses the facing, so callers may pass corners in either order as
    // long as outward is roughly right. Only the indices change places; the vertices stay where
    // they were added. A dot product of exactly 0 leaves the order alone.
    if (glm::dot(facing, outward) < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A face of its own three vertices with the face normal: the flat-shaded look.
void AddFlatTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color color) {
    Vec3 normal = glm::cross(b - a, c - a);
    // Turning the normal outward first, then passing it on to AddTriangle as the outward
    // direction, makes the lighting normal and the winding agree.
    if (glm::dot(normal, outward) < 0.0f) normal = -normal;
    const float length = glm::length(normal);
    // Corners on one line give a zero cross product; the upward normal then avoids a division by
    // zero.
    normal = length > 0.0f ? normal / length : Vec3(0, 1, 0);
    const uint32_t ia = AddVertex(mesh, a, normal, Vec2(0, 0), color);
    const uint32_t ib = AddVertex(mesh, b, normal, Vec2(1, 0), color);
    const uint32_t ic = AddVertex(mesh, c, normal, Vec2(0, 1), color);
    AddTriangle(mesh, ia, ib, ic, normal);
}

// A cone (or, with topRadius > 0, a frustum) of flat faces around the Y axis.
void AddFlatCone(Mesh& mesh, float baseY, float baseRadius, float topY, float topRadius, int sides, float twist,
                 Color color, ShapeRandom& random, float colorJitter) {
    // A point inside the solid, halfway up the axis. The direction from it to a side face's middle
    // serves as that face's outward hint, which also holds when topY lies below baseY, as in Pin.
    const Vec3 centre(0.0f, (baseY + topY) * 0.5f, 0.0f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = twist + TAU * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = twist + TAU * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vec3 b0(std::cos(a0) * baseRadius, baseY, std::sin(a0) * baseRadius);
        const Vec3 b1(std::cos(a1) * baseRadius, baseY, std::sin(a1) * baseRadius);
        // One draw per side, shared by all faces of that side. It is taken even when colorJitter
        // is 0, so the jitter setting does not shift later draws.
        const float shade = 1.0f + random.Range(-colorJitter, colorJitter);
        const Color faceColor(Vec3(color) * shade, color.a);
        // A cone needs one triangle per side here. A frustum needs two for the slanted face and
        // one for its slice of the top.
        if (topRadius <= 0.0f) {
            const Vec3 tip(0.0f, topY, 0.0f);
            AddFlatTriangle(mesh, b0, b1, tip, (b0 + b1 + tip) / 3.0f - centre, faceColor);
        } else {
            const Vec3 t0(std::cos(a0) * topRadius, topY, std::sin(a0) * topRadius);
            const Vec3 t1(std::cos(a1) * topRadius, topY, std::sin(a1) * topRadius);
            const Vec3 outward = (b0 + b1 + t0 + t1) * 0.25f - centre;
            AddFlatTriangle(mesh, b0, b1, t1, outward, faceColor);
            AddFlatTriangle(mesh, b0, t1, t0, outward, faceColor);
            AddFlatTriangle(mesh, t0, t1, Vec3(0, topY, 0), Vec3(0, 1, 0), faceColor);
        }
        // The base is closed by one slice per side, a fifth darker than the side above it. A
        // seven-sided cone thus has 14 triangles and 42 vertices.
        AddFlatTriangle(mesh, b0, b1, Vec3(0, baseY, 0), Vec3(0, -1, 0), faceColor * Color(0.8f, 0.8f, 0.8f, 1.0f));
    }
}

// A lumpy ball of flat faces (an icosahedron with its corners pushed in or out), around `centre`.
void AddLump(Mesh& mesh, Vec3 centre, Vec3 radii, Color color, ShapeRandom& random, float colorJitter) {
    // The golden ratio: the corners of three crossed rectangles with sides 2 and 2t are those of a
    // regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::array<Vec3, 12> corners = {Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0),
                                    Vec3(0, -1, t), Vec3(0, 1, t), Vec3(0, -1, -t), Vec3(0, 1, -t),
                                    Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)};
    // Each corner is brought to length 1 before it is scaled per axis, so radii are the half sizes
    // before the push: a radius of 0.25 puts corners 0.2125 to 0.275 from the centre. Corners are
    // moved once and then shared by the faces, which keeps the surface closed.
    for (Vec3& corner : corners) corner = centre + glm::normalize(corner) * radii * random.Range(0.85f, 1.1f);
    // Corner numbers of the 20 faces. They must match the order of the corners above; the order
    // within a face is free, since AddTriangle turns it outward.
    static constexpr std::array<std::array<int, 3>, 20> FACES = {
        {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6},
         {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10},
         {8, 6, 7}, {9, 8, 1}}};
    for (const auto& face : FACES) {
        const Vec3 a = corners[face[0]], b = corners[face[1]], c = corners[face[2]];
        const float shade = 1.0f + random.Range(-colorJitter, colorJitter);
        AddFlatTriangle(mesh, a, b, c, (a + b + c) / 3.0f - centre, Color(Vec3(color) * shade, color.a));
    }
}

// A flat-sided column (a frustum with a cone cap) along `axis` from `base`, for cactus parts.
void AddColumn(Mesh& mesh, Vec3 base, Vec3 axis, float length, float radius, int sides, Color color,
               ShapeRandom& random) {
    const Vec3 up = glm::normalize(axis);
    // The cross product with the Y axis shrinks to zero as the column becomes upright, so a
    // near-vertical axis takes X as its side instead. The arms' slanted axis, with a unit y of
    // about 0.24, goes through the cross product.
    const Vec3 side = std::abs(up.y) > 0.9f ? Vec3(1, 0, 0) : glm::normalize(glm::cross(up, Vec3(0, 1, 0)));
    const Vec3 other = glm::cross(up, side);
    const Vec3 top = base + up * length;
    const Vec3 tip = top + up * radius * 0.9f;
    // Each side gets two wall triangles and one cap triangle. The bottom stays open, so a column
    // should start on the ground or inside another part.
    for (int i = 0; i < sides; ++i) {
        const float a0 = TAU * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = TAU * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vec3 r0 = (side * std::cos(a0) + other * std::sin(a0)) * radius;
        const Vec3 r1 = (side * std::cos(a1) + other * std::sin(a1)) * radius;
        // Alternate faces a shade apart: the ribs.
        const float shade = (i % 2 == 0 ? 1.0f : 0.86f) + random.Range(-0.03f, 0.03f);
        const Color faceColor(Vec3(color) * shade, color.a);
        const Vec3 outward = (r0 + r1) * 0.5f;
        AddFlatTriangle(mesh, base + r0, base + r1, top + r1, outward, faceColor);
        AddFlatTriangle(mesh, base + r0, top + r1, top + r0, outward, faceColor);
        // The cap slopes, so its hint leans along the axis as well as away from it.
        AddFlatTriangle(mesh, top + r0, top + r1, tip, outward + up * radius, faceColor);
    }
}

}  // namespace

Bounds Mesh::LocalBounds() const {
    if (positions.empty()) return Bounds{};
    // Starts at the first vertex, not at a default box, so the origin is not drawn into the bounds
    // of a mesh that lies away from it.
    Bounds box{positions.front(), Vec3(0.0f)};
    for (const Vec3& p : positions) box.Encapsulate(p);
    return box;
}

void Mesh::SetColors(Color color) {
    // Replaces whatever colours were there, including the shading per face that the decorations
    // carry.
    colors.assign(positions.size(), color);
    MarkChanged();
}

std::shared_ptr<Mesh> Mesh::Cube(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    const float h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, chosen so the winding is counter-clockwise seen from outside.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // With v = n x u, u x v comes out as n again, so the corner order below faces outward
        // without a check by AddTriangle.
        const Vec3 v = glm::cross(n, u);
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        // n, u and v have length 1, so these are corners of a cube of side 2; the factor h brings
        // them to the requested size.
        const Vec3 corners[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
        const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            mesh->positions.push_back(corners[i] * h);
            mesh->normals.push_back(n);
            mesh->uvs.push_back(uv[i]);
        }
        // Two triangles share the diagonal from corner 0 to corner 2. The faces share no vertices,
        // because each needs its own normal: 24 vertices and 36 indices in all. Colours stay
        // empty, which counts as white.
        for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(base + index);
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Plane(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Plane";
    const float h = size * 0.5f;
    const Vec3 up(0, 1, 0);
    AddVertex(*mesh, {-h, 0, -h}, up, {0, 0});
    AddVertex(*mesh, {h, 0, -h}, up, {1, 0});
    AddVertex(*mesh, {h, 0, h}, up, {1, 1});
    AddVertex(*mesh, {-h, 0, h}, up, {0, 1});
    // In this order the corners face down, since the cross product points along -Y. AddTriangle
    // therefore stores 0, 2, 1; the vertex order promised in the header is not touched.
    AddTriangle(*mesh, 0, 1, 2, up);
    AddTriangle(*mesh, 0, 2, 3, up);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Disc(float radius, int segments) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Disc";
    // Fewer than three segments would enclose no area; zero would also divide by zero in the
    // angle.
    segments = std::max(segments, 3);
    const Vec3 up(0, 1, 0);
    const uint32_t centre = AddVertex(*mesh, Vec3(0.0f), up, {0.5f, 0.5f});
    for (int i = 0; i < segments; ++i) {
        const float angle = TAU * static_cast<float>(i) / static_cast<float>(segments);
        const Vec2 direction(std::cos(angle), std::sin(angle));
        // Maps the unit circle into the 0 to 1 square: angle 0 lands on (1, 0.5), and the centre
        // vertex has (0.5, 0.5).
        AddVertex(*mesh, Vec3(direction.x * radius, 0, direction.y * radius), up, direction * 0.5f + 0.5f);
    }
    // Rim vertices start at 1, after the centre. The remainder closes the circle: with 32 segments
    // the last triangle joins vertices 32 and 1.
    for (int i = 0; i < segments; ++i) AddTriangle(*mesh, centre, 1 + i, 1 + (i + 1) % segments, up);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Ring(float innerRadius, float outerRadius, int segments) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Ring";
    segments = std::max(segments, 3);
    const Vec3 up(0, 1, 0);
    for (int i = 0; i < segments; ++i) {
        const float angle = TAU * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 direction(std::cos(angle), 0, std::sin(angle));
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        AddVertex(*mesh, direction * innerRadius, up, {u, 0});
        AddVertex(*mesh, direction * outerRadius, up, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        // Inner vertices have even numbers and outer ones odd. The remainder leads the last
        // segment back to the start: with 48 segments it joins 94 and 95 to 0 and 1.
        const uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % segments), d = c + 1;
        AddTriangle(*mesh, a, b, d, up);
        AddTriangle(*mesh, a, d, c, up);
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cylinder";
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // Sides: one column of two vertices per segment edge (the seam repeats the first column).
    for (int i = 0; i <= segments; ++i) {
        const float angle = TAU * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 normal(std::cos(angle), 0, std::sin(angle));
        // The repeated column lies where the first does but has u = 1 instead of 0, so a texture
        // runs once around without jumping back. With 24 segments there are 25 columns and 50 side
        // vertices.
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        AddVertex(*mesh, normal * radius + Vec3(0, -h, 0), normal, {u, 0});
        AddVertex(*mesh, normal * radius + Vec3(0, h, 0), normal, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        // The sum of the two column normals points through the middle of the face. It cannot
        // cancel out, because at least three segments keep the normals less than half a turn
        // apart.
        const Vec3 outward = mesh->normals[a] + mesh->normals[c];
        AddTriangle(*mesh, a, c, d, outward);
        AddTriangle(*mesh, a, d, b, outward);
    }
    // Caps.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 normal(0, side, 0);
        // The caps have their own vertices, since the rim of the side carries normals pointing
        // sideways. Indices are counted from this centre, as the side's vertices come before it.
        const uint32_t centre = AddVertex(*mesh, Vec3(0, side * h, 0), normal, {0.5f, 0.5f});
        for (int i = 0; i < segments; ++i) {
            const float angle = TAU * static_cast<float>(i) / static_cast<float>(segments);
            const Vec2 direction(std::cos(angle), std::sin(angle));
            AddVertex(*mesh, Vec3(direction.x * radius, side * h, direction.y * radius), normal,
                      direction * 0.5f + 0.5f);
        }
        for (int i = 0; i < segments; ++i)
            AddTriangle(*mesh, centre, centre + 1 + i, centre + 1 + (i + 1) % segments, normal);
    }
    mesh->colors.clear();  // plain white: the material gives the colour
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Tree(uint32_t seed) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Tree";
    ShapeRandom random(seed);
    const Color TRUNK_COLOR(0.50f, 0.34f, 0.24f, 1.0f);
    const Color LEAF_COLOR(0.36f + random.Range(-0.06f, 0.06f), 0.72f + random.Range(-0.08f, 0.05f),
                           0.38f + random.Range(-0.06f, 0.06f), 1.0f);
    const float trunkHeight = random.Range(0.28f, 0.4f);
    AddFlatCone(*mesh, 0.0f, 0.09f, trunkHeight, 0.07f, 6, 0.0f, TRUNK_COLOR, random, 0.05f);
    // The draw is below 1, so the product is below 2 and the cast adds 0 or 1.
    const int tiers = 2 + static_cast<int>(random.Next01() * 2.0f);  // two or three tiers of leaves
    // The lowest tier begins below the top of the trunk, so no gap shows: a trunk of 0.4 has
    // leaves from 0.3 up.
    float base = trunkHeight * 0.75f;
    float radius = random.Range(0.46f, 0.52f);
    for (int tier = 0; tier < tiers; ++tier) {
        const float tierHeight = random.Range(0.42f, 0.55f);
        AddFlatCone(*mesh, base, radius, base + tierHeight, 0.0f, 7, random.Range(0.0f, TAU), LEAF_COLOR, random,
                    0.08f);
        // The next tier starts 55% up this one, where the cone has narrowed to 45% of its radius.
        // The new radius of 75% therefore sticks out as a visible step.
        base += tierHeight * 0.55f;
        radius *= 0.75f;
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Rock(uint32_t seed) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Rock";
    ShapeRandom random(seed);
    // An icosahedron with every corner pushed in or out a little, then squashed into a boulder.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::array<Vec3, 12> corners = {Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0),
                                    Vec3(0, -1, t), Vec3(0, 1, t), Vec3(0, -1, -t), Vec3(0, 1, -t),
                                    Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)};
    const Vec3 squash(random.Range(0.9f, 1.1f), random.Range(0.55f, 0.7f), random.Range(0.75f, 0.9f));
    float lowest = 0.0f;
    for (Vec3& corner : corners) {
        corner = glm::normalize(corner) * 0.5f * random.Range(0.8f, 1.15f) * squash;
        // The lowest corner is known only after all have been moved, so the faces are built in a
        // second pass.
        lowest = std::min(lowest, corner.y);
    }
    const std::array<std::array<int, 3>, 20> faces = {{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}}};
    const Color ROCK_COLOR(0.63f, 0.64f, 0.68f, 1.0f);
    // Lifts the rock by 85% of its depth below the origin: with the lowest corner at -0.3 the lift
    // is 0.255, leaving that corner at -0.045.
    const Vec3 sink(0.0f, -lowest * 0.85f, 0.0f);  // rests slightly sunk into the ground
    for (const auto& face : faces) {
        const Vec3 a = corners[face[0]] + sink, b = corners[face[1]] + sink, c = corners[face[2]] + sink;
        const float shade = 1.0f + random.Range(-0.06f, 0.06f);
        // Subtracting the lift measures the outward direction from the rock's own centre, which
        // the lift has moved off the origin.
        AddFlatTriangle(*mesh, a, b, c, (a + b + c) / 3.0f - sink, Color(Vec3(ROCK_COLOR) * shade, 1.0f));
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Cactus(uint32_t seed) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cactus";
    ShapeRandom random(seed);
    const Color GREEN(0.30f + random.Range(-0.04f, 0.04f), 0.62f + random.Range(-0.05f, 0.05f), 0.36f, 1.0f);
    const Color FLOWER(0.98f, 0.45f, 0.58f, 1.0f);
    const float height = random.Range(0.95f, 1.2f);
    const float radius = 0.13f;
    AddColumn(*mesh, Vec3(0.0f), Vec3(0, 1, 0), height, radius, 8, GREEN, random);
    // Arms: out sideways a little, then up.
    const int arms = 1 + static_cast<int>(random.Next01() * 2.0f);
    for (int arm = 0; arm < arms; ++arm) {
        // The first arm points to +X and a second one to -X, so they never share a side.
        const float side = arm == 0 ? 1.0f : -1.0f;
        const float y = height * random.Range(0.35f, 0.55f);
        const Vec3 elbow(side * 0.26f, y + 0.04f, 0.0f);
        // Starts at x = 0.06, inside the trunk's radius of 0.13, which hides the open bottom. Its
        // slanted 0.2 ends near x = 0.25, close to the elbow at 0.26 where the upright part
        // begins.
        AddColumn(*mesh, Vec3(side * 0.06f, y, 0.0f), Vec3(side, 0.25f, 0.0f), 0.2f, radius * 0.62f, 6, GREEN,
                  random);
        AddColumn(*mesh, elbow, Vec3(0, 1, 0), random.Range(0.22f, 0.34f), radius * 0.62f, 6, GREEN, random);
    }
    // The height matches the tip of the trunk's cap, which AddColumn places 0.9 radii above the
    // column's top.
    AddLump(*mesh, Vec3(0.0f, height + radius * 0.9f, 0.0f), Vec3(0.06f, 0.04f, 0.06f), FLOWER, random, 0.05f);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::SnowyPine(uint32_t seed) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "SnowyPine";
    ShapeRandom random(seed);
    const Color TRUNK_COLOR(0.42f, 0.30f, 0.24f, 1.0f);
    const Color NEEDLE_COLOR(0.16f, 0.42f + random.Range(-0.04f, 0.04f), 0.38f, 1.0f);
    const Color SNOW_COLOR(0.97f, 0.98f, 1.0f, 1.0f);
    AddFlatCone(*mesh, 0.0f, 0.07f, 0.22f, 0.055f, 6, 0.0f, TRUNK_COLOR, random, 0.05f);
    float base = 0.16f;
    float radius = random.Range(0.40f, 0.46f);
    for (int tier = 0; tier < 3; ++tier) {
        const float tierHeight = random.Range(0.42f, 0.5f);
        const float twist = random.Range(0.0f, TAU);
        AddFlatCone(*mesh, base, radius, base + tierHeight, 0.0f, 7, twist, NEEDLE_COLOR, random, 0.08f);
        // The snow cap: the same cone's top, a touch larger so it sits on the needles.
        const float capBase = base + tierHeight * 0.55f;
        // At 55% of the height the needle cone has 45% of its radius, so 47% leaves the snow just
        // outside it. The same twist and number of sides line up the facets, and the tip is 0.015
        // higher.
        AddFlatCone(*mesh, capBase, radius * 0.47f, base + tierHeight + 0.015f, 0.0f, 7, twist, SNOW_COLOR, random,
                    0.02f);
        base += tierHeight * 0.5f;
        radius *= 0.74f;
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::AutumnTree(uint32_t seed) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "AutumnTree";
    ShapeRandom random(seed);
    const Color TRUNK_COLOR(0.45f, 0.30f, 0.22f, 1.0f);
    const std::array<Color, 3> LEAVES = {Color(0.96f, 0.55f, 0.18f, 1.0f), Color(0.90f, 0.30f, 0.18f, 1.0f),
                                         Color(0.98f, 0.76f, 0.25f, 1.0f)};
    const float trunkHeight = random.Range(0.42f, 0.5f);
    AddFlatCone(*mesh, 0.0f, 0.08f, trunkHeight, 0.06f, 6, 0.0f, TRUNK_COLOR, random, 0.05f);
    // Picks the colour of the big middle lump; the remainder keeps the index inside the array.
    const Color main = LEAVES[static_cast<size_t>(random.Next01() * 3.0f) % 3];
    AddLump(*mesh, Vec3(0.0f, trunkHeight + 0.28f, 0.0f), Vec3(0.38f, 0.34f, 0.38f), main, random, 0.07f);
    for (int i = 0; i < 3; ++i) {
        // The lumps are a third of a turn apart, plus up to 1 radian (about 57 degrees) each, so
        // neighbours keep at least some 63 degrees between them.
        const float angle = TAU * static_cast<float>(i) / 3.0f + random.Range(0.0f, 1.0f);
        const Vec3 centre(std::cos(angle) * 0.24f, trunkHeight + random.Range(0.12f, 0.42f), std::sin(angle) * 0.24f);
        // Takes the three colours in turn, so each appears whichever one the middle lump has.
        AddLump(*mesh, centre, Vec3(random.Range(0.17f, 0.22f)), LEAVES[static_cast<size_t>(i)], random, 0.07f);
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Pin(Color color) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Pin";
    // A fixed seed: pins differ in colour only, not in shape.
    ShapeRandom random(3);
    // Point down: a cone from the head to the ground.
    AddFlatCone(*mesh, 0.62f, 0.2f, 0.0f, 0.0f, 10, 0.0f, color, random, 0.03f);
    AddLump(*mesh, Vec3(0.0f, 0.72f, 0.0f), Vec3(0.25f), color, random, 0.04f);
    // A small white lump set towards -Z, far enough out to show through the head's surface. With
    // no jitter it stays pure white.
    AddLump(*mesh, Vec3(0.0f, 0.74f, -0.2f), Vec3(0.1f), Color(1.0f), random, 0.0f);
    return mesh;
}

}  // namespace engine
