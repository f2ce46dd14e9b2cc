/*
 * Builds the idle island in code and wires it to its controllers. BuildIdleIsland drives the rest:
 * it makes the root, camera, land and scenery, then turns each row of the Units table into scene
 * objects, a model template and a UnitController in the right area. The piece functions supply the
 * unit meshes, and AddPieces lays them out both for the scene and for the template. Order matters
 * at the end: the layer is set once the tree is complete, and Idle has its areas before the UI is
 * built.
 */
#include "src/features/idle/IdleIsland.h"

#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/IslandConfetti.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleAnimations.h"
#include "src/features/idle/IdlePool.h"
#include "src/features/idle/LowPolyMesh.h"
#include "src/features/idle/PanZoom.h"
#include "src/features/idle/PlusIndicatorController.h"
#include "src/ui/layouts/IdleLayouts.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using MeshPtr = std::shared_ptr<engine::Mesh>;
using UnitType = AreaController::UnitController::UnitType;

// ---- palette ----------------------------------------------------------------------------------------
constexpr Color SEA{0.16f, 0.55f, 0.78f, 1.0f};
constexpr Color SEA_LIGHT{0.22f, 0.66f, 0.86f, 1.0f};
constexpr Color SHALLOW{0.36f, 0.82f, 0.86f, 1.0f};
constexpr Color SAND{0.96f, 0.86f, 0.6f, 1.0f};
constexpr Color WET_SAND{0.86f, 0.74f, 0.5f, 1.0f};
constexpr Color GRASS{0.45f, 0.75f, 0.33f, 1.0f};
constexpr Color GRASS_LIGHT{0.56f, 0.82f, 0.38f, 1.0f};
constexpr Color EARTH{0.62f, 0.47f, 0.32f, 1.0f};
constexpr Color CLIFF{0.58f, 0.55f, 0.52f, 1.0f};
constexpr Color WOOD{0.62f, 0.42f, 0.24f, 1.0f};
constexpr Color WOOD_DARK{0.45f, 0.3f, 0.18f, 1.0f};
constexpr Color STONE{0.74f, 0.72f, 0.7f, 1.0f};
constexpr Color WALL_CREAM{0.97f, 0.92f, 0.8f, 1.0f};
constexpr Color WHITE{0.97f, 0.97f, 0.97f, 1.0f};
constexpr Color ROOF_RED{0.86f, 0.3f, 0.24f, 1.0f};
constexpr Color ROOF_BLUE{0.27f, 0.45f, 0.78f, 1.0f};
constexpr Color ROOF_ORANGE{0.93f, 0.55f, 0.22f, 1.0f};
constexpr Color GOLD{1.0f, 0.82f, 0.25f, 1.0f};
constexpr Color LEAF{0.24f, 0.62f, 0.3f, 1.0f};
constexpr Color PINK{0.96f, 0.5f, 0.65f, 1.0f};
constexpr Color YELLOW{0.99f, 0.88f, 0.3f, 1.0f};
constexpr Color PURPLE{0.64f, 0.44f, 0.86f, 1.0f};
constexpr Color WATER_JET{0.55f, 0.85f, 1.0f, 1.0f};

// Middle height of the water. The waves in SeaMesh add at most 0.45 either way, so the surface
// stays between -1.05 and -0.15.
constexpr float SEA_LEVEL = -0.6f;
constexpr float GROUND = 0.8f;    // the harbour's grass
constexpr float HILL_TOP = 4.8f;  // the hill's plateau
// A point on the ground plane: the second number is world z, not height.
constexpr Vec2 HILL_CENTRE{9.0f, 10.0f};
constexpr float UNIT_SCALE = 1.6f;  // the units are modelled small; the island is seen from far off

// One white material for land, scenery and units; the colours are given to the meshes, so parts of
// different colours can share it. The static is set up on the first call and kept until the
// program ends, so a change to this material reaches each object drawn with it.
std::shared_ptr<engine::Material> SharedMaterial() {
    static std::shared_ptr<engine::Material> material = [] {
        auto m = std::make_shared<engine::Material>(Color(1.0f), "Island");
        return m;
    }();
    return material;
}

// ---- the land ---------------------------------------------------------------------------------------

MeshPtr SeaMesh() {
    LowPolyMesh sea;
    constexpr int CELLS = 24;
    constexpr float SIZE = 420.0f;
    // Depends on the grid indices alone, so cells that share a corner compute the same height
    // there and the surface has no cracks. At (0, 0) the sine gives 0 and the cosine 0.2, which
    // makes the height -0.4.
    auto height = [](int i, int j) {
        const float h = std::sin(static_cast<float>(i) * 1.7f + static_cast<float>(j) * 0.9f) * 0.25f +
                        std::cos(static_cast<float>(j) * 2.3f - static_cast<float>(i) * 0.4f) * 0.2f;
        return SEA_LEVEL + h;
    };
    // Grid corners are 420 / 24 = 17.5 units apart and run from -210 to 210 on x and z, which
    // centres the sea on the island.
    auto point = [&](int i, int j) {
        const float step = SIZE / CELLS;
        return Vec3(-SIZE * 0.5f + step * static_cast<float>(i), height(i, j),
                    -SIZE * 0.5f + step * static_cast<float>(j));
    };
    for (int i = 0; i < CELLS; ++i)
        for (int j = 0; j < CELLS; ++j) {
            // Picks a scattered fifth or so of the cells without random numbers, so the pattern is
            // the same on each run. Cell (1, 1) gives 10 and is light; cell (0, 1) gives 3 and is
            // not. Just the first triangle of a light cell takes the lighter colour.
            const bool light = (i * 7 + j * 3) % 5 == 0;
            sea.Triangle(point(i, j), point(i, j + 1), point(i + 1, j + 1), light ? SEA_LIGHT : SEA);
            sea.Triangle(point(i, j), point(i + 1, j + 1), point(i + 1, j), SEA);
        }
    return sea.Build("Sea");
}

// Works from the water inwards: each band starts at the ring and height where the one before it
// ended, so the slopes join without gaps. The outermost ring lies at -1.1, just under the lowest
// possible wave at -1.05, which keeps the edge of the land mesh hidden. Change the sea level, the
// waves or that 0.5 together.
MeshPtr IslandMesh() {
    LowPolyMesh land;
    constexpr int POINTS = 28;
    const Vec2 stretch{1.15f, 1.0f};
    const auto reef = LowPolyMesh::JaggedRing(POINTS, 40.0f, 0.08f, 11, stretch);
    const auto shore = LowPolyMesh::JaggedRing(POINTS, 34.0f, 0.07f, 12, stretch);
    const auto beach = LowPolyMesh::JaggedRing(POINTS, 30.5f, 0.06f, 13, stretch);
    // Made from the beach ring rather than drawn afresh, so the bank between sand and grass
    // follows the same outline and stays narrow.
    const auto grass = LowPolyMesh::Scaled(beach, 0.97f);
    land.Band(reef, SEA_LEVEL - 0.5f, shore, SEA_LEVEL + 0.15f, SHALLOW);  // the shallows round the beach
    land.Band(shore, SEA_LEVEL + 0.15f, beach, 0.3f, SAND);
    land.Band(beach, 0.3f, grass, GROUND, EARTH);
    land.Cap(Vec3(0.0f, GROUND, 0.0f), grass, GRASS);

    // The hill: a cliff of rock and a plateau of lighter grass.
    const Vec3 hill(HILL_CENTRE.x, 0.0f, HILL_CENTRE.y);
    // Takes the ring by value, so the shift to the hill's centre is made on a copy that is then
    // returned.
    auto around = [&](std::vector<Vec2> ring) {
        for (Vec2& p : ring) p += HILL_CENTRE;
        return ring;
    };
    const auto foot = around(LowPolyMesh::JaggedRing(18, 15.5f, 0.1f, 21));
    const auto brow = around(LowPolyMesh::JaggedRing(18, 13.5f, 0.08f, 21));
    const auto top = around(LowPolyMesh::JaggedRing(18, 13.0f, 0.08f, 21));
    // The foot starts at 0.75, slightly below the grass at 0.8, so the cliff rises out of the
    // ground with no visible seam.
    land.Band(foot, GROUND - 0.05f, brow, HILL_TOP - 0.3f, CLIFF);
    land.Band(brow, HILL_TOP - 0.3f, top, HILL_TOP, EARTH);
    // The cap is given its centre separately, so its ring is the unshifted one. The arguments must
    // stay equal to those of `top`, or the plateau's edge will no longer meet the band below it.
    land.Cap(Vec3(hill.x, HILL_TOP, hill.z), LowPolyMesh::JaggedRing(18, 13.0f, 0.08f, 21), GRASS_LIGHT);
    // A path of stones up the hill's front.
    for (int i = 0; i < 6; ++i) {
        // Runs from 0 to 1 over the six stones, so the last one lies exactly at the plateau's
        // height. The third has f = 0.4 and sits at x -4.32, height 2.4, z -3.32.
        const float f = static_cast<float>(i) / 5.0f;
        land.Box(Vec3(-6.0f + 4.2f * f, GROUND + (HILL_TOP - GROUND) * f, -5.0f + 4.2f * f), Vec3(2.6f, 0.5f, 1.6f),
                 STONE, 45.0f);
    }
    return land.Build("Island");
}

// ---- the units' pieces --------------------------------------------------------------------------------

struct Piece {
    // Shared, not copied: the unit in the scene and its model template point to the same mesh.
    MeshPtr mesh;
    Vec3 position{0.0f};  // of the piece's base in the unit
    float yaw = 0.0f;
    std::string name;
};

// Calls `build` before it returns and does not keep it, so a builder may capture local variables
// by reference, as PalmGrove does.
MeshPtr Make(const std::function<void(LowPolyMesh&)>& build, const std::string& name) {
    LowPolyMesh mesh;
    build(mesh);
    return mesh.Build(name);
}

// Pieces are stacked by hand: the base is 0.5 high, so the walls start at 0.5, and with 3.2 of
// wall the roof starts at 3.7. A change in one height has to be carried on to the pieces above it.
std::vector<Piece> Hut() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 0.25f, 0}, {7.0f, 0.5f, 5.5f}, STONE);
                 },
                 "HutBase"),
             {},
             0,
             "Base"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 1.6f, 0}, {6.0f, 3.2f, 4.6f}, WALL_CREAM);
                     // The wall's face is at z 2.3. A panel 0.1 thick centred on 2.32 reaches
                     // 2.37, so door and windows stand out a little and do not share a plane with
                     // the wall, which would flicker.
                     m.Box({0, 1.1f, 2.32f}, {1.2f, 2.2f, 0.1f}, WOOD_DARK);
                     m.Box({-1.9f, 1.9f, 2.32f}, {1.0f, 0.9f, 0.1f}, SEA_LIGHT);
                     m.Box({1.9f, 1.9f, 2.32f}, {1.0f, 0.9f, 0.1f}, SEA_LIGHT);
                 },
                 "HutWalls"),
             {0, 0.5f, 0},
             0,
             "Walls"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.GableRoof({0, 0, 0}, {6.8f, 5.6f}, 2.6f, ROOF_RED, WALL_CREAM);
                 },
                 "HutRoof"),
             {0, 3.7f, 0},
             0,
             "Roof"},
            {Make(
                 [](LowPolyMesh& m) {
                     // Spans 4.4 to 6.4 in the unit. It begins inside the roof, which hides its
                     // lower end, and stops just above the ridge at 6.3.
                     m.Box({0, 1.0f, 0}, {0.8f, 2.0f, 0.8f}, STONE);
                 },
                 "HutChimney"),
             {1.8f, 4.4f, -1.0f},
             0,
             "Chimney"}};
}

// Built along negative z from the unit's origin, so the origin is the landward end and the yaw in
// the Units table points the pier out to sea.
std::vector<Piece> Pier() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     // Five pairs of posts, 2.5 apart, reaching 1.6 below the unit's origin. With
                     // the scale of 1.6 and the pier placed at 0.2, they end at -2.36, well under
                     // the lowest wave.
                     for (int i = 0; i < 5; ++i)
                         for (float side : {-1.3f, 1.3f})
                             m.Box({side, -0.5f, -2.5f * static_cast<float>(i)}, {0.5f, 2.2f, 0.5f}, WOOD_DARK);
                 },
                 "PierPosts"),
             {},
             0,
             "Posts"},
            {Make(
                 [](LowPolyMesh& m) {
                     // Planks are 0.85 deep and 0.95 apart, which leaves a gap of 0.1 between
                     // them; odd and even ones alternate in colour.
                     for (int i = 0; i < 12; ++i)
                         m.Box({0, 0.6f, 0.6f - static_cast<float>(i) * 0.95f}, {3.2f, 0.25f, 0.85f},
                               i % 2 ? WOOD : WOOD_DARK);
                 },
                 "PierPlanks"),
             {},
             0,
             "Planks"},
            {Make(
                 [](LowPolyMesh& m) {
                     // The planks' top is at 0.725. The crates and the barrel start at 0.7 or
                     // lower, so they sink in slightly and do not seem to hover.
                     m.Box({0.6f, 1.3f, -8.5f}, {1.2f, 1.2f, 1.2f}, WOOD);
                     m.Box({-0.7f, 1.1f, -9.3f}, {0.9f, 0.9f, 0.9f}, ROOF_ORANGE);
                     m.Frustum({-0.6f, 0.7f, -7.6f}, 0.45f, 0.45f, 1.1f, 8, WOOD_DARK);
                 },
                 "PierCrates"),
             {},
             0,
             "Crates"}};
}

// Another stack of hand-added heights: base 1.2, then tower sections of 3.2, 2.2 and 2.2 put the
// lamp at 8.8, and the lamp's 0.3 and 1.3 put the cap at 10.4. The lamp is a piece of its own so
// that its motion leaves the tower alone.
std::vector<Piece> Lighthouse() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 3.2f, 2.6f, 1.2f, 8, STONE);
                 },
                 "LighthouseBase"),
             {},
             0,
             "Base"},
            {Make(
                 [](LowPolyMesh& m) {
                     // Each section starts with the radius the one below ended with, 1.5 and then
                     // 1.25, so the tower tapers without ledges.
                     m.Frustum({0, 0, 0}, 2.0f, 1.5f, 3.2f, 8, WHITE);
                     m.Frustum({0, 3.2f, 0}, 1.5f, 1.25f, 2.2f, 8, ROOF_RED);
                     m.Frustum({0, 5.4f, 0}, 1.25f, 1.05f, 2.2f, 8, WHITE);
                 },
                 "LighthouseTower"),
             {0, 1.2f, 0},
             0,
             "Tower"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 1.6f, 1.6f, 0.3f, 8, WOOD_DARK);
                     m.Frustum({0, 0.3f, 0}, 0.9f, 0.9f, 1.3f, 8, GOLD);
                 },
                 "LighthouseLamp"),
             {0, 8.8f, 0},
             0,
             "Lamp"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 1.25f, 0.0f, 1.6f, 8, ROOF_RED);
                 },
                 "LighthouseCap"),
             {0, 10.4f, 0},
             0,
             "Cap"}};
}

// The goods sit at 1.7 because the counter's top is at 1.4 within the stall and the stall starts
// at 0.3. The awning starts at 3.5, where the posts end.
std::vector<Piece> Market() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 0.15f, 0}, {7.5f, 0.3f, 4.5f}, WOOD_DARK);
                 },
                 "MarketFloor"),
             {},
             0,
             "Floor"},
            {Make(
                 [](LowPolyMesh& m) {
                     for (float x : {-3.3f, 3.3f})
                         for (float z : {-1.8f, 1.8f}) m.Box({x, 1.6f, z}, {0.35f, 3.2f, 0.35f}, WOOD);
                     m.Box({0, 0.8f, 1.5f}, {6.6f, 1.2f, 1.0f}, WOOD);
                 },
                 "MarketStall"),
             {0, 0.3f, 0},
             0,
             "Stall"},
            {Make(
                 [](LowPolyMesh& m) {
                     // Six narrow roofs side by side make the stripes. Their centres run from
                     // -3.125 to 3.125 and each is 1.25 wide, so together they cover the floor's
                     // 7.5 exactly.
                     for (int i = 0; i < 6; ++i)
                         m.GableRoof({-3.125f + 1.25f * static_cast<float>(i), 0, 0}, {1.25f, 5.0f}, 1.4f,
                                     i % 2 ? WHITE : ROOF_BLUE, WHITE);
                 },
                 "MarketAwning"),
             {0, 3.5f, 0},
             0,
             "Awning"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Ball({-2.0f, 0.45f, 0}, Vec3(0.5f), ROOF_ORANGE);
                     m.Ball({-0.9f, 0.45f, 0.1f}, Vec3(0.5f), YELLOW);
                     m.Ball({0.4f, 0.45f, 0}, Vec3(0.5f), ROOF_RED);
                     m.Box({1.9f, 0.4f, 0}, {1.4f, 0.8f, 0.8f}, LEAF);
                 },
                 "MarketGoods"),
             {0, 1.7f, 1.5f},
             0,
             "Goods"}};
}

std::vector<Piece> Farmhouse() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 0.2f, 0}, {8.0f, 0.4f, 6.0f}, STONE);
                 },
                 "FarmBase"),
             {},
             0,
             "Base"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 1.7f, 0}, {7.0f, 3.4f, 5.0f}, Color(0.85f, 0.36f, 0.28f, 1.0f));
                     // The door is two layers in front of the wall at 2.5: the white frame reaches
                     // 2.57 and the smaller dark panel 2.63, so each shows in front of the last.
                     m.Box({0, 1.3f, 2.52f}, {2.2f, 2.6f, 0.1f}, WHITE);
                     m.Box({0, 1.3f, 2.58f}, {1.8f, 2.2f, 0.1f}, WOOD_DARK);
                 },
                 "FarmWalls"),
             {0, 0.4f, 0},
             0,
             "Walls"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.GableRoof({0, 0, 0}, {7.8f, 6.0f}, 3.0f, Color(0.35f, 0.33f, 0.36f, 1.0f), WHITE);
                 },
                 "FarmRoof"),
             {0, 3.8f, 0},
             0,
             "Roof"},
            {Make(
                 [](LowPolyMesh& m) {
                     // Posts stand at -4.5 to 4.5 in steps of 1.5. The rail's 9.3 is that span of
                     // 9.0 plus one post width, so it ends flush with the outer posts.
                     for (int i = 0; i < 7; ++i)
                         m.Box({-4.5f + 1.5f * static_cast<float>(i), 0.5f, 4.6f}, {0.3f, 1.0f, 0.3f}, WHITE);
                     m.Box({0, 0.7f, 4.6f}, {9.3f, 0.18f, 0.15f}, WHITE);
                 },
                 "FarmFence"),
             {},
             0,
             "Fence"}};
}

// The blades are modelled round their own origin, with the hub at 0, and the piece's position
// carries the hub to the front of the mill. Turning the object therefore spins them in place; an
// offset put into the mesh instead would make them swing round in a circle.
std::vector<Piece> Windmill() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 3.0f, 2.6f, 1.0f, 8, STONE);
                 },
                 "MillBase"),
             {},
             0,
             "Base"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 2.4f, 1.5f, 6.5f, 8, WALL_CREAM);
                 },
                 "MillBody"),
             {0, 1.0f, 0},
             0,
             "Body"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 1.9f, 0.0f, 2.2f, 8, ROOF_RED);
                 },
                 "MillCap"),
             {0, 7.5f, 0},
             0,
             "Cap"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 0, 0}, {0.6f, 0.6f, 0.8f}, WOOD_DARK);
                     for (int i = 0; i < 4; ++i) {
                         // Four arms a quarter turn apart in the x-y plane. `side` is `dir` turned
                         // by 90 degrees, and each blade runs from 0.4 to 5.2 along its arm and is
                         // 1.1 wide. With the hub at 7.0 the tips come down to about 1.8, above
                         // the base. The blades' plane at z -2.7 clears the body, whose largest
                         // radius is 2.4.
                         const float a = glm::half_pi<float>() * static_cast<float>(i);
                         const Vec3 dir(std::cos(a), std::sin(a), 0.0f);
                         const Vec3 side(-dir.y, dir.x, 0.0f);
                         const Vec3 c = dir * 2.8f + Vec3(0, 0, -0.4f);
                         const Vec3 h = dir * 2.4f, w = side * 0.55f;
                         // The same four corners in opposite orders, so one face points forwards
                         // and the other backwards, each with its own colour.
                         m.Quad(c - h - w, c - h + w, c + h + w, c + h - w, WHITE);
                         m.Quad(c - h + w, c - h - w, c + h - w, c + h + w, WOOD);
                     }
                 },
                 "MillBlades"),
             {0, 7.0f, -2.3f},
             0,
             "Blades"}};
}

// The body starts at 1.0 and is 7.0 high, so the top starts at 8.0; its slab is 0.6 thick, which
// puts the flagpole at 8.6.
std::vector<Piece> Tower() {
    return {
        {Make(
             [](LowPolyMesh& m) {
                 m.Box({0, 0.5f, 0}, {6.0f, 1.0f, 6.0f}, CLIFF);
             },
             "TowerBase"),
         {},
         0,
         "Base"},
        {Make(
             [](LowPolyMesh& m) {
                 m.Box({0, 3.5f, 0}, {4.6f, 7.0f, 4.6f}, STONE);
                 m.Box({0, 1.4f, 2.32f}, {1.4f, 2.8f, 0.1f}, WOOD_DARK);
                 m.Box({0, 5.0f, 2.32f}, {0.8f, 1.2f, 0.1f}, Color(0.25f, 0.25f, 0.35f, 1.0f));
             },
             "TowerBody"),
         {0, 1.0f, 0},
         0,
         "Body"},
        {Make(
             [](LowPolyMesh& m) {
                 m.Box({0, 0.3f, 0}, {5.4f, 0.6f, 5.4f}, STONE);
                 for (int i = 0; i < 4; ++i)
                     for (int j = 0; j < 3; ++j) {
                         // `i` picks the side of the tower and `j` the place along it, at -2.2, 0
                         // or 2.2, for twelve blocks. Blocks of two neighbouring sides overlap at
                         // the corners, where they read as one larger block.
                         const float t = -2.2f + 2.2f * static_cast<float>(j);
                         const Vec3 spots[4] = {{t, 1.0f, 2.4f}, {t, 1.0f, -2.4f}, {2.4f, 1.0f, t}, {-2.4f, 1.0f, t}};
                         m.Box(spots[i], {0.9f, 0.9f, 0.9f}, STONE);
                     }
             },
             "TowerTop"),
         {0, 8.0f, 0},
         0,
         "Battlements"},
        {Make(
             [](LowPolyMesh& m) {
                 m.Box({0, 1.6f, 0}, {0.2f, 3.2f, 0.2f}, WOOD_DARK);
                 // A flat cloth needs a quad in each winding order to show from either side when
                 // back faces are culled.
                 m.Quad({0.1f, 2.2f, 0}, {1.9f, 2.6f, 0}, {1.9f, 3.1f, 0}, {0.1f, 3.2f, 0}, PURPLE);
                 m.Quad({0.1f, 3.2f, 0}, {1.9f, 3.1f, 0}, {1.9f, 2.6f, 0}, {0.1f, 2.2f, 0}, PURPLE);
             },
             "TowerFlag"),
         {0, 8.6f, 0},
         0,
         "Flag"}};
}

std::vector<Piece> PalmGrove() {
    // The trunk is four short pieces, each moved sideways a little further, which gives a bend
    // without a curved mesh. Each piece's top radius is the next one's bottom radius. For the
    // first palm, the third piece starts at x 0.4 and height 2.75 and narrows from 0.28 to 0.23.
    auto palm = [](LowPolyMesh& m, Vec3 at, float height, float lean) {
        for (int i = 0; i < 4; ++i) {
            const float f = static_cast<float>(i) / 4.0f;
            m.Frustum(at + Vec3(lean * f, height * f, 0), 0.38f - 0.05f * static_cast<float>(i),
                      0.33f - 0.05f * static_cast<float>(i), height / 4.0f, 6, i % 2 ? WOOD : WOOD_DARK);
        }
        const Vec3 crown = at + Vec3(lean, height, 0);
        for (int i = 0; i < 6; ++i) {
            // Six leaves, 60 degrees apart. Each is a flat triangle from the crown to two points
            // 2.6 out and 0.9 down, drawn in both winding orders so it can be seen from above and
            // below.
            const float a = glm::two_pi<float>() * static_cast<float>(i) / 6.0f;
            const Vec3 dir(std::cos(a), 0.0f, std::sin(a));
            const Vec3 side(-dir.z, 0.0f, dir.x);
            m.Triangle(crown, crown + dir * 2.6f + side * 0.5f + Vec3(0, -0.9f, 0),
                       crown + dir * 2.6f - side * 0.5f + Vec3(0, -0.9f, 0), LEAF);
            m.Triangle(crown, crown + dir * 2.6f - side * 0.5f + Vec3(0, -0.9f, 0),
                       crown + dir * 2.6f + side * 0.5f + Vec3(0, -0.9f, 0), LEAF);
        }
        m.Ball(crown + Vec3(0, -0.3f, 0), Vec3(0.45f), WOOD_DARK);
    };
    // The palms form one mesh with one origin on the ground, so when the unit breathes the grove
    // moves as a whole and its roots stay put.
    return {{Make(
                 [&](LowPolyMesh& m) {
                     palm(m, {0, 0, 0}, 5.5f, 0.8f);
                     palm(m, {2.8f, 0, 1.8f}, 4.5f, -0.6f);
                     palm(m, {-1.5f, 0, 2.8f}, 6.2f, 0.4f);
                 },
                 "Palms"),
             {},
             0,
             "Palms"}};
}

std::vector<Piece> Boat() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 0.4f, 0}, {5.0f, 0.8f, 2.0f}, WOOD);
                     // A frustum with three sides serves as a pointed bow; it is centred on the
                     // hull's front end at x 2.5 and has the hull's height of 0.8.
                     m.Frustum({2.5f, 0.0f, 0}, 1.0f, 1.0f, 0.8f, 3, WOOD, 0.0f);
                     m.Box({0, 0.85f, 0}, {4.4f, 0.12f, 1.6f}, WOOD_DARK);
                 },
                 "BoatHull"),
             {},
             0,
             "Hull"},
            {Make(
                 [](LowPolyMesh& m) {
                     m.Box({0, 2.2f, 0}, {0.2f, 4.4f, 0.2f}, WOOD_DARK);
                     // Two triangles with opposite winding, so the sail is not lost when the boat
                     // is seen from its other side.
                     m.Triangle({0.15f, 0.6f, 0}, {2.4f, 0.6f, 0}, {0.15f, 4.2f, 0}, WHITE);
                     m.Triangle({0.15f, 0.6f, 0}, {0.15f, 4.2f, 0}, {2.4f, 0.6f, 0}, WHITE);
                 },
                 "BoatSail"),
             {0, 0.9f, 0},
             0,
             "Sail"}};
}

std::vector<Piece> Flowers() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 2.6f, 2.4f, 0.5f, 10, EARTH);
                 },
                 "FlowerBed"),
             {},
             0,
             "Bed"},
            {Make(
                 [](LowPolyMesh& m) {
                     const Color colours[3] = {PINK, YELLOW, PURPLE};
                     for (int i = 0; i < 9; ++i) {
                         // Stepping by 2.4 radians, close to the golden angle of 137.5 degrees,
                         // while the radius grows spreads the flowers evenly with no visible rows.
                         // The last has radius 0.5 + 0.18 * 8 = 1.94, and with a bloom of 0.32 it
                         // stays inside the bed's 2.4.
                         const float a = static_cast<float>(i) * 2.4f;
                         const float r = 0.5f + 0.18f * static_cast<float>(i);
                         const Vec3 at(std::cos(a) * r, 0.0f, std::sin(a) * r);
                         m.Box(at + Vec3(0, 0.35f, 0), {0.12f, 0.7f, 0.12f}, LEAF);
                         m.Ball(at + Vec3(0, 0.85f, 0), Vec3(0.32f), colours[i % 3]);
                     }
                 },
                 "FlowerBlooms"),
             {0, 0.5f, 0},
             0,
             "Blooms"}};
}

std::vector<Piece> Fountain() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 3.0f, 3.0f, 0.8f, 10, STONE);
                     // A disc 0.02 thick on top of the stone, so the water lies just above the
                     // basin's surface rather than in the same plane.
                     m.Frustum({0, 0.8f, 0}, 2.5f, 2.5f, 0.02f, 10, WATER_JET);
                     m.Frustum({0, 0, 0}, 0.5f, 0.4f, 2.4f, 8, STONE);
                     m.Frustum({0, 2.4f, 0}, 1.3f, 1.3f, 0.3f, 8, STONE);
                 },
                 "FountainBasin"),
             {},
             0,
             "Basin"},
            {Make(
                 [](LowPolyMesh& m) {
                     // The ball is raised by 0.9 so that the piece's origin is near its foot. The
                     // jet's motion scales it about that origin, so it grows up out of the bowl
                     // and does not sink through it.
                     m.Ball({0, 0.9f, 0}, Vec3(0.8f, 1.0f, 0.8f), WATER_JET, 0.15f, 5);
                 },
                 "FountainJet"),
             {0, 2.6f, 0},
             0,
             "Jet"}};
}

std::vector<Piece> Stones() {
    return {
        {Make(
             [](LowPolyMesh& m) {
                 for (int i = 0; i < 6; ++i) {
                     const float a = glm::two_pi<float>() * static_cast<float>(i) / 6.0f;
                     // The angle runs from x towards z, while a positive turn about y takes x
                     // towards negative z; the minus sign makes each stone follow its place on the
                     // circle. Box takes its yaw in degrees, hence the conversion.
                     m.Box({std::cos(a) * 3.0f, 1.3f, std::sin(a) * 3.0f}, {1.0f, 2.6f, 0.7f}, STONE, -glm::degrees(a));
                 }
                 m.Box({0, 0.4f, 0}, {2.0f, 0.8f, 1.2f}, CLIFF);
             },
             "Stones"),
         {},
         0,
         "Stones"}};
}

std::vector<Piece> Banner() {
    return {{Make(
                 [](LowPolyMesh& m) {
                     m.Frustum({0, 0, 0}, 0.8f, 0.7f, 0.4f, 6, STONE);
                     m.Box({0, 3.5f, 0}, {0.25f, 7.0f, 0.25f}, WHITE);
                     m.Ball({0, 7.1f, 0}, Vec3(0.3f), GOLD);
                 },
                 "BannerPole"),
             {},
             0,
             "Pole"},
            {Make(
                 [](LowPolyMesh& m) {
                     // The cloth hangs down from its piece's origin, which sits at 6.8, just below
                     // the pole's top at 7.0. Again there is one quad for each side.
                     m.Quad({0.1f, -1.6f, 0}, {3.2f, -1.2f, 0}, {3.2f, 0.0f, 0}, {0.1f, 0.0f, 0}, ROOF_ORANGE);
                     m.Quad({0.1f, 0.0f, 0}, {3.2f, 0.0f, 0}, {3.2f, -1.2f, 0}, {0.1f, -1.6f, 0}, ROOF_ORANGE);
                 },
                 "BannerCloth"),
             {0, 6.8f, 0},
             0,
             "Cloth"}};
}

// ---- units ------------------------------------------------------------------------------------------

struct UnitDef {
    // Becomes the area object's name and its areaId; rows with the same text end up in the same
    // area.
    std::string area;
    // Also names the unit's object and, with "Model" added, its template. Other rows refer to it
    // in `required`, so a rename has to be made there too.
    std::string id;
    std::string name;
    UnitType type;
    // Price and prize are 0 in the AD_BASED rows; the BUYABLE rows set both.
    int price;
    int prize;
    std::vector<std::string> required;
    // Relative to the island, because the area objects in between keep their default transform.
    // The height is chosen by hand from the ground below, so it has to follow GROUND or HILL_TOP
    // if those change.
    Vec3 position;
    float yaw;
    std::vector<Piece> pieces;
    float indicatorHeight;
    // Scene-only touches: the motions of the unit's pieces.
    std::function<void(engine::SceneObject& unit)> animate;
};

// The table of units, in the order they are added to their areas. In both areas the BUYABLE rows
// form a chain through `required`: hut, pier, market, lighthouse, and farmhouse, windmill, tower.
// AD_BASED rows require nothing. An area comes into being with its first row, so the order of rows
// also sets the order of areas.
std::vector<UnitDef> Units() {
    const float hill = HILL_TOP;
    // Finds the piece by the name given in Windmill; if that name changes, the blades just stand
    // still, with no error. A whole turn of 360 degrees ends where it began, so the loop has no
    // jump, and z is the axis the blades are modelled round.
    auto rotateBlades = [](engine::SceneObject& unit) {
        if (engine::SceneObject* blades = unit.Find("Blades")) {
            auto* spin = blades->AddComponent<RotatingBlock>();
            spin->period = 6.0f;
            spin->endValue = {0.0f, 0.0f, 360.0f};
        }
    };
    auto floatUnit = [](engine::SceneObject& unit) { unit.AddComponent<FloatingAnimation>(); };
    // The jet swells and shrinks while the basin, a separate piece, stays still. As with the
    // blades, the piece is looked up by name.
    auto glowJet = [](engine::SceneObject& unit) {
        if (engine::SceneObject* jet = unit.Find("Jet")) jet->AddComponent<BreatheAnimation>();
    };
    auto breathe = [](engine::SceneObject& unit) { unit.AddComponent<BreatheAnimation>(); };
    auto glowLamp = [](engine::SceneObject& unit) {
        if (engine::SceneObject* lamp = unit.Find("Lamp")) lamp->AddComponent<GlowAnimation>();
    };
    return {
        {"harbour", "hut", "Fisher's Hut", UnitType::BUYABLE, 20, 10, {}, {-15, GROUND, -3}, 20, Hut(), 8.0f, {}},
        {"harbour", "pier", "Wooden Pier", UnitType::BUYABLE, 40, 15, {"hut"}, {-24, 0.2f, -18}, 45, Pier(), 4.0f, {}},
        {"harbour",
         "market",
         "Fruit Market",
         UnitType::BUYABLE,
         80,
         25,
         {"pier"},
         {-4, GROUND, -13},
         30,
         Market(),
         6.0f,
         {}},
        {"harbour",
         "lighthouse",
         "Lighthouse",
         UnitType::BUYABLE,
         120,
         35,
         {"market"},
         {10, GROUND, -22},
         0,
         Lighthouse(),
         12.0f,
         glowLamp},
        {"harbour",
         "palms",
         "Palm Grove",
         UnitType::AD_BASED,
         0,
         0,
         {},
         {-27, GROUND - 0.4f, 4},
         0,
         PalmGrove(),
         6.0f,
         breathe},
        {"harbour",
         "boat",
         "Sailing Boat",
         UnitType::AD_BASED,
         0,
         0,
         {},
         {-41, SEA_LEVEL - 0.2f, -13},
         30,
         Boat(),
         5.0f,
         floatUnit},
        {"harbour", "flowers", "Flower Bed", UnitType::AD_BASED, 0, 0, {}, {-6, GROUND, -1}, 0, Flowers(), 3.0f, {}},
        {"hill", "farmhouse", "Farmhouse", UnitType::BUYABLE, 150, 40, {}, {5, hill, 6}, 35, Farmhouse(), 8.0f, {}},
        {"hill",
         "windmill",
         "Windmill",
         UnitType::BUYABLE,
         200,
         50,
         {"farmhouse"},
         {14, hill, 15},
         45,
         Windmill(),
         11.0f,
         rotateBlades},
        {"hill",
         "tower",
         "Watch Tower",
         UnitType::BUYABLE,
         300,
         70,
         {"windmill"},
         {3, hill, 14},
         15,
         Tower(),
         12.0f,
         {}},
        {"hill", "fountain", "Fountain", UnitType::AD_BASED, 0, 0, {}, {13, hill, 5}, 0, Fountain(), 5.0f, glowJet},
        {"hill", "stones", "Standing Stones", UnitType::AD_BASED, 0, 0, {}, {16, hill, 10}, 0, Stones(), 4.0f, {}},
        {"hill", "banner", "Banner", UnitType::AD_BASED, 0, 0, {}, {8, hill, 11}, 0, Banner(), 8.0f, {}},
    };
}

// Puts each piece in a child object of its own, so one can move without the others. The unit
// itself is left at its parent's origin with no turn or scale: BuildIdleIsland sets those for the
// scene, and a model template goes without them.
engine::SceneObject& AddPieces(engine::World& world, engine::SceneObject& parent, const std::string& name,
                               const std::vector<Piece>& pieces) {
    engine::SceneObject& unit = world.CreateObject(name, &parent);
    for (const Piece& piece : pieces) {
        engine::SceneObject& object = world.CreateObject(piece.name, &unit);
        object.GetTransform().SetLocalPosition(piece.position);
        object.GetTransform().SetLocalEulerAngles({0.0f, piece.yaw, 0.0f});
        object.AddComponent<engine::MeshRenderer>(piece.mesh, SharedMaterial());
    }
    return unit;
}

// Reaches the object and the descendants it has at that moment. A child added later keeps its own
// layer, so call this last, once the tree is built.
void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerDown(*child, layer);
}

// ---- markers and effects ------------------------------------------------------------------------------

const engine::Template& PlusIndicatorTemplate(engine::World& world) {
    // Unlit, so the marker keeps its plain colour whatever the light. It does not use the island's
    // shared material, so a change to its colour leaves the land alone.
    auto faceMaterial = std::make_shared<engine::Material>(Color(1.0f), "PlusFace");
    faceMaterial->lit = false;
    auto crossMaterial = std::make_shared<engine::Material>(Color(1.0f), "PlusCross");
    crossMaterial->lit = false;
    MeshPtr face = Make(
        [](LowPolyMesh& m) {
            // Starts at -0.3 and is 0.6 thick, so the origin is the disc's middle, and tilting and
            // breathing happen about that point.
            m.Frustum({0, -0.3f, 0}, 3.0f, 3.0f, 0.6f, 16, Color(1.0f));
        },
        "PlusFace");
    MeshPtr cross = Make(
        [](LowPolyMesh& m) {
            m.Box({0, 0, 0}, {3.2f, 0.2f, 0.9f}, Color(1.0f));
            m.Box({0, 0, 0}, {0.9f, 0.2f, 3.2f}, Color(1.0f));
        },
        "PlusCross");
    MeshPtr post = Make(
        [](LowPolyMesh& m) {
            m.Frustum({0, 0, 0}, 0.25f, 0.25f, 3.0f, 6, Color(1.0f, 1.0f, 1.0f, 1.0f));
        },
        "PlusPost");
    // The builder captures by value, so the template holds its own references to the meshes and
    // materials after this function has returned. Markers made from it share them.
    return world.CreateTemplate("PlusIndicator", [=](engine::SceneObject& root) {
        engine::World& w = root.GetWorld();
        root.AddComponent<PlusIndicatorController>();
        engine::SceneObject& stand = w.CreateObject("Post", &root);
        stand.AddComponent<engine::MeshRenderer>(post, SharedMaterial());
        engine::SceneObject& faceObject = w.CreateObject(PlusIndicatorController::FACE_OBJECT, &root);
        faceObject.GetTransform().SetLocalPosition({0.0f, 4.2f, 0.0f});
        // Tilted towards the camera so the "+" reads as a button.
        faceObject.GetTransform().SetLocalEulerAngles({-35.0f, 45.0f, 0.0f});
        faceObject.AddComponent<engine::MeshRenderer>(face, faceMaterial);
        faceObject.AddComponent<BreatheAnimation>();
        // A child of the face, so it tilts and breathes along with it. At 0.35 and 0.2 thick it
        // starts at 0.25, just inside the face's top at 0.3, and stands out above it.
        engine::SceneObject& crossObject = w.CreateObject("Cross", &faceObject);
        crossObject.GetTransform().SetLocalPosition({0.0f, 0.35f, 0.0f});
        crossObject.AddComponent<engine::MeshRenderer>(cross, crossMaterial);
        // A marker made later is not covered by the pass over the island in BuildIdleIsland, so
        // the template sets the layer itself; on another layer the island's camera would not draw
        // it.
        SetLayerDown(root, ISLAND_LAYER);
    });
}

const engine::Template& ConfettiTemplate(engine::World& world) {
    return world.CreateTemplate("Confetti", [](engine::SceneObject& root) {
        engine::World& w = root.GetWorld();
        root.AddComponent<IslandConfetti>();
        const Color colours[4] = {ROOF_RED, YELLOW, SEA_LIGHT, PINK};
        // A particle system is given one start colour, so four colours need four systems under one
        // root. With 120 particles each, one confetti object holds at most 480.
        for (const Color& colour : colours) {
            engine::SceneObject& burst = w.CreateObject("Burst", &root);
            auto* particles = burst.AddComponent<engine::ParticleSystem>();
            particles->startColor = colour;
            particles->startSize = 0.55f;
            particles->startSpeed = 14.0f;
            particles->startLifetime = 1.6f;
            particles->coneAngle = 55.0f;
            particles->shapeRadius = 1.0f;
            particles->gravityModifier = 1.4f;
            particles->maxParticles = 120;
        }
        SetLayerDown(root, ISLAND_LAYER);
    });
}

// ---- scenery ------------------------------------------------------------------------------------------

void AddScenery(engine::World& world, engine::SceneObject& island) {
    engine::SceneObject& scenery = world.CreateObject("Scenery", &island);
    // Names the object after its mesh, so the mesh must not be null. It returns a pointer to the
    // new object so that the caller can add a motion.
    auto place = [&](MeshPtr mesh, Vec3 at, float scale, float yaw) {
        engine::SceneObject& object = world.CreateObject(mesh->name, &scenery);
        object.GetTransform().SetLocalPosition(at);
        object.GetTransform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
        object.GetTransform().SetLocalScale(Vec3(scale));
        object.AddComponent<engine::MeshRenderer>(mesh, SharedMaterial());
        return &object;
    };
    const Vec3 trees[] = {{-20, GROUND, 12}, {-14, GROUND, 18},  {-8, GROUND, 22},   {2, GROUND, 26},
                          {26, GROUND, -6},  {22, GROUND, -14},  {-28, GROUND, -4},  {-10, GROUND, 4},
                          {30, GROUND, 2},   {10, HILL_TOP, 20}, {19, HILL_TOP, 13}, {0, HILL_TOP, 9}};
    for (size_t i = 0; i < std::size(trees); ++i) {
        // Seed, size and turn all come from the index, so the trees differ from each other but are
        // the same on each run. Sizes repeat as 4.2, 5.0, 5.8; inserting a tree in the middle
        // changes the look of those after it.
        engine::SceneObject* tree = place(engine::Mesh::Tree(static_cast<uint32_t>(i) + 3u), trees[i],
                                          4.2f + 0.8f * static_cast<float>(i % 3), 37.0f * static_cast<float>(i));
        // Trees 0, 3, 6 and 9 sway, so the wood looks alive with motions on just a third of it.
        if (i % 3 == 0) tree->AddComponent<BreatheAnimation>();
    }
    const Vec3 rocks[] = {{-30, 0.2f, -14}, {28, 0.1f, -16}, {34, SEA_LEVEL, 8}, {-6, 0.2f, -28}, {20, GROUND, -4}};
    for (size_t i = 0; i < std::size(rocks); ++i)
        place(engine::Mesh::Rock(static_cast<uint32_t>(i) + 9u), rocks[i], 2.2f + 0.6f * static_cast<float>(i % 2),
              53.0f * static_cast<float>(i));
    // Clouds drifting over the water.
    MeshPtr cloud = Make(
        [](LowPolyMesh& m) {
            m.Ball({0, 0, 0}, {3.0f, 1.6f, 2.2f}, WHITE, 0.12f, 3);
            m.Ball({2.6f, -0.4f, 0.4f}, {2.2f, 1.2f, 1.8f}, WHITE, 0.12f, 4);
            m.Ball({-2.4f, -0.5f, -0.2f}, {2.0f, 1.1f, 1.6f}, WHITE, 0.12f, 5);
        },
        "Cloud");
    // The three clouds share one mesh and differ in place alone.
    for (const Vec3& at : {Vec3(-30, 22, 30), Vec3(30, 26, -30), Vec3(40, 20, 40)}) {
        engine::SceneObject* object = place(cloud, at, 1.5f, 0.0f);
        object->AddComponent<FloatingAnimation>();
    }
}

}  // namespace

// Builds everything once and leaves the island switched off. The root stays active, and the pool
// and Idle sit on it rather than on the island, so they are there to open it again.
Idle& BuildIdleIsland(engine::Scene& scene) {
    engine::World& world = scene.GetWorld();
    engine::Layers::SetName(ISLAND_LAYER, "Idle");

    engine::SceneObject& root = world.CreateObjectIn(scene, "Idle");
    root.GetTransform().SetLocalPosition(ISLAND_ORIGIN);
    auto* pool = root.AddComponent<IdlePool>();
    pool->pooledTemplates = {{&ConfettiTemplate(world), 4}};

    engine::SceneObject& island = world.CreateObject(Idle::ISLAND_OBJECT, &root);
    engine::SceneObject& cameraObject = world.CreateObject(Idle::CAMERA_OBJECT, &island);
    // Seen from the south-west and above: the harbour in front, the hill behind it.
    const Vec3 angles{50.0f, 45.0f, 0.0f};
    const engine::Quat look = engine::QuatFromEuler(angles);
    const Vec3 target{5.0f, 0.0f, 5.0f};  // a little behind the middle: the island sits above the panel
    // Steps back 150 units from the target against the viewing direction, to about (-63, 115,
    // -63). The projection is orthographic, so this distance does not alter the size of the
    // picture; it just has to keep the scene between the clip planes. The far corner of the sea is
    // about 337 away, within the 400.
    cameraObject.GetTransform().SetLocalPosition(target - look * Vec3(0.0f, 0.0f, 150.0f));
    cameraObject.GetTransform().SetLocalEulerAngles(angles);
    auto* camera = cameraObject.AddComponent<engine::Camera>();
    camera->orthographic = true;
    // A starting size for an upright 9:16 screen.
    camera->orthographicSize = Idle::CameraSize(9.0f / 16.0f);
    camera->nearClipPlane = 1.0f;
    camera->farClipPlane = 400.0f;
    camera->depth = Idle::CAMERA_DEPTH;
    camera->clearFlags = engine::Camera::ClearFlags::SKY;
    camera->skyColor = Color(0.45f, 0.72f, 0.95f, 1.0f);
    camera->backgroundColor = Color(0.78f, 0.9f, 0.98f, 1.0f);
    // One bit for one layer: the camera draws the island's objects and nothing else, and an object
    // left off ISLAND_LAYER is missing from the picture.
    camera->cullingMask = 1u << ISLAND_LAYER;
    cameraObject.AddComponent<PanZoom>();

    engine::SceneObject& sea = world.CreateObject("Sea", &island);
    sea.AddComponent<engine::MeshRenderer>(SeaMesh(), SharedMaterial());
    engine::SceneObject& land = world.CreateObject("Land", &island);
    land.AddComponent<engine::MeshRenderer>(IslandMesh(), SharedMaterial());
    AddScenery(world, island);

    engine::SceneObject& areasObject = world.CreateObject("Areas", &island);
    const engine::Template& plus = PlusIndicatorTemplate(world);
    std::vector<AreaController*> areas;
    // Finds an area by id or creates it on first use, so the Units table needs no separate list of
    // areas. The search is linear, which is fine for two areas.
    auto areaNamed = [&](const std::string& id) {
        for (AreaController* area : areas)
            if (area->areaId == id) return area;
        engine::SceneObject& object = world.CreateObject(id, &areasObject);
        AreaController* area = object.AddComponent<AreaController>();
        area->areaId = id;
        // Keeps the address, not a copy, so the template has to live as long as the areas do.
        area->plusIndicatorTemplate = &plus;
        areas.push_back(area);
        return area;
    };
    for (UnitDef& def : Units()) {
        AreaController* area = areaNamed(def.area);
        engine::SceneObject& unit = AddPieces(world, area->GetSceneObject(), def.id, def.pieces);
        // Place, turn and scale are set before `animate` adds motions, so that a motion which
        // notes its resting pose finds the final one.
        unit.GetTransform().SetLocalPosition(def.position);
        unit.GetTransform().SetLocalEulerAngles({0.0f, def.yaw, 0.0f});
        unit.GetTransform().SetLocalScale(engine::Vec3(UNIT_SCALE));
        if (def.animate) def.animate(unit);
        // Copied out of the row because the table is a temporary that is gone after the loop,
        // while the template's builder may run later. Capturing `def` by reference would leave it
        // dangling.
        const std::vector<Piece> pieces = def.pieces;
        const std::string id = def.id;
        AreaController::UnitController controller;
        controller.unitId = def.id;
        controller.unitName = def.name;
        controller.unitTransform = engine::Handle<engine::SceneObject>(&unit);
        controller.unitModel = &world.CreateTemplate(def.id + "Model", [pieces, id](engine::SceneObject& model) {
            AddPieces(model.GetWorld(), model, "Model", pieces);
        });
        controller.unitType = def.type;
        controller.price = def.price;
        controller.prize = def.prize;
        controller.requiredUnitsId = def.required;
        controller.indicatorHeight = def.indicatorHeight;
        area->units.push_back(std::move(controller));
        // Units start hidden; which ones to show is left to the controllers.
        unit.SetActive(false);
    }
    // Has to come after the last object under the island is created. Units that are switched off
    // are included, since the walk goes through children whatever their state.
    SetLayerDown(island, ISLAND_LAYER);
    island.SetActive(false);  // until the player opens it

    // Added once the areas are filled, and handed them in the order they were created: harbour,
    // then hill.
    Idle* idle = root.AddComponent<Idle>();
    for (AreaController* area : areas) idle->areas.emplace_back(area);
    BuildIdleUi(root);
    return *idle;
}

}  // namespace blockfall
