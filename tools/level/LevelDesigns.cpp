/*
 * Draws the built-in common, bonus and challenge levels and assembles the full set of shipped
 * level files. Common and challenge designs stack shapes in a DesignBuilder seeded from the level
 * number, then pass through DropUnsafeLethal; bonus levels turn rows of letters into flat coloured
 * pictures. GuardRing and SideGuards measure the blocks already present, so they have to come
 * after the shapes they guard. BuildShippedSet lets a numbered source file replace the design of
 * the same level, compiles either one, and stops with an error if a common or challenge level has
 * targets out of reach.
 */
#include "tools/level/LevelDesigns.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "tools/level/DesignBuilder.h"
#include "tools/level/LevelSafety.h"

namespace blockfall::designs {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;

constexpr float FACING_CAMERA = -45.0f;  // degrees: undoes the first playthrough's turn, so fronts face the camera
constexpr int BONUS_PIXEL_SIZE = 2;      // blocks along each side of a picture's pixel, so it reads from the camera
constexpr int SOURCE_LETHAL_PALETTE_INDEX = 2;  // in a .vox source, voxels of this palette index are lethal
constexpr float TWO_PI = 6.2831853f;

// ----- Figures -------------------------------------------------------------------------------------

// Standing pictures (see DesignBuilder::Sprite): digits are depths, 'L' legs.
const std::vector<std::string> DUCK = {
    "..333........", ".33333.......", "1133333......", ".33333.....3.", "..333.....33.",
    "..33333333333", ".333333333333", ".333333333333", "..3333333333.", "...33333333..",
};
// Level 13 caps the depth at 2, so the cat stands two blocks thick there; level 54 sets no cap of
// its own and gets the full three.
const std::vector<std::string> CAT = {
    "3.......3", "33.....33", "333333333", "33.333.33", "333333333", "3333.3333", "333333333", ".3333333.",
};
const std::vector<std::string> PIG = {
    "..3...3......", ".33333333....", "3333333333...", "33333333333..", "2333333333333",
    "3333333333333", ".33333333333.", ".L..L...L..L.", ".L..L...L..L.",
};
const std::vector<std::string> GIRAFFE = {
    ".33..........", "3333.........", ".333.........", "..33.........", "..33.........", "..33.........",
    "..3333333333.", "..3333333333.", "...33333333..", "...L......L..", "...L......L..", "...L......L..",
};
// The 2s at the right edge make the tail thinner than the body, but level 31 caps the depth at 2,
// which levels the whole figure.
const std::vector<std::string> FISH = {
    "....3333.....", "..33333333..2", ".3.333333332.", "333333333333.",
    ".3333333333.2", "..33333333..2", "....3333.....",
};
// The 5s are the greatest depth among these figures. Level 44 leaves the cap at its default of 9,
// so all five blocks are placed.
const std::vector<std::string> SNAIL = {
    "....5555....", "...555555...", "..55.5555...", "..55.55.55..", "..555..555..",
    "3..555555...", "33..5555....", "333333333333", ".3333333333.",
};

// ----- Helpers -------------------------------------------------------------------------------------

// Ground radius of the normal blocks around (cx, cz).
float Spread(const DesignBuilder& b, float cx, float cz) {
    // Starting from 0 gives a design without normal blocks a radius of 0. Half the wider side is
    // added to the distance of the centre, so a 2 x 1 block whose centre is 3 away counts as 4; a
    // block's turn is ignored.
    float radius = 0.0f;
    for (const LevelBlock& block : b.Level().blocks)
        if (block.type != CubeType::LETHAL)
            radius = std::max(radius, std::hypot(block.position.x - cx, block.position.z - cz) +
                                          std::max(block.scale.x, block.scale.z) * 0.5f);
    return radius;
}

// The middle of the box around all block centres, not their average, so a dense corner does not
// pull it aside. Lethal blocks count too. Without blocks the two start values cancel out and the
// result is the origin.
Vec3 Middle(const DesignBuilder& b) {
    Vec3 low(1e9f), high(-1e9f);
    for (const LevelBlock& block : b.Level().blocks) {
        low = glm::min(low, block.position);
        high = glm::max(high, block.position);
    }
    return (low + high) * 0.5f;
}

// Lethal posts around the design, each just beyond the clearance of the blocks on its side (along
// its direction, the farthest block plus the widest clearance), spaced so the hole always passes
// between two of them.
void GuardRing(DesignBuilder& b, int count, int height, float phase, float extra = 0.0f) {
    // Centre and playfield are measured once, before the first post is added, so the posts of this
    // call do not shift each other.
    const Vec3 centre = Middle(b);
    const Playfield field = MeasurePlayfield(b.Level(), false);
    const float reach = field.holeRadius + 1.0f;
    const float clearance = LethalClearance(field);
    // Projects every normal block's centre onto the direction and keeps the largest value. For a
    // square reaching 3 to each side of the centre this gives 3 straight ahead but about 4.24
    // towards a corner, so the ring follows the outline instead of being a circle. Lethal blocks
    // are skipped, so posts already placed do not push later ones outwards.
    auto radiusAlong = [&](float a) {
        const float dx = std::cos(a), dz = std::sin(a);
        float support = 0.0f;
        for (const LevelBlock& block : b.Level().blocks)
            if (block.type != CubeType::LETHAL)
                support = std::max(support, (block.position.x - centre.x) * dx + (block.position.z - centre.z) * dz);
        return support + clearance + 0.5f + extra;
    };
    // Estimates the length of the ring as a circle through the farthest block, widened by the
    // clearance and `extra`.
    const float around = TWO_PI * Spread(b, centre.x, centre.z) + TWO_PI * (clearance + extra);
    // `count` is a wish: it is lowered until each post has 2 * reach + 1.2 units of the ring, but
    // at least one post remains. With a hole radius of 1, reach is 2 and the share 5.2, so a ring
    // of 40 units takes at most 7 posts.
    count = std::min(count, std::max(1, static_cast<int>(around / (2.0f * reach + 1.2f))));
    for (int i = 0; i < count; ++i) {
        const float a = phase + TWO_PI * static_cast<float>(i) / static_cast<float>(count);
        const float radius = radiusAlong(a);
        // Posts stand on whole cells, so the position is rounded. Heights cycle with the index: a
        // `height` of 3 gives 1, 2, 3, 1 and so on. It must be at least 1, since it is used as a
        // divisor.
        b.LethalPost(static_cast<int>(std::lround(centre.x + radius * std::cos(a))),
                     static_cast<int>(std::lround(centre.z + radius * std::sin(a))), 1 + (i % height));
    }
}

// Lethal posts to the left and right of a standing figure (pieces of it fall forwards and backwards,
// seldom sideways), `perSide` on each side spread over its depth.
void SideGuards(DesignBuilder& b, int perSide, int height) {
    const Playfield field = MeasurePlayfield(b.Level(), false);
    const float clearance = LethalClearance(field), reach = field.holeRadius + 1.0f;
    float left = 1e9f, right = -1e9f, near = 1e9f, far = -1e9f;
    // The extents cover block centres only, lethal ones included, and are complete before the
    // first post is added. A post on the left therefore cannot move those on the right.
    for (const LevelBlock& block : b.Level().blocks) {
        left = std::min(left, block.position.x), right = std::max(right, block.position.x);
        near = std::min(near, block.position.z), far = std::max(far, block.position.z);
    }
    const float spacing = 2.0f * reach + 1.2f;
    const float middle = (near + far) * 0.5f;
    for (int i = 0; i < perSide; ++i) {
        // Spreads the posts evenly about the middle of the depth: one post stands at the middle,
        // two stand half a spacing before and behind it. Unlike GuardRing, this keeps the number
        // asked for, even if the row grows longer than the figure.
        const float z = middle + (static_cast<float>(i) - static_cast<float>(perSide - 1) * 0.5f) * spacing;
        for (float x : {left - clearance - 0.5f, right + clearance + 0.5f})
            b.LethalPost(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(z)), 1 + (i % height));
    }
}

// A little heap of loose blocks, for levels that want a warm-up before the main shape.
void Heap(DesignBuilder& b, int x, int z, int size) {
    b.Box(x, z, size, size, 1);
    // The second layer is inset by one block on each side, so a size of 3 gets a single block on
    // top and a size of 2 stays flat.
    if (size > 2) b.Box(x + 1, z + 1, size - 2, size - 2, 1, 1);
}

// ----- Shapes that grow with a size -----------------------------------------------------------------

void Castle(DesignBuilder& b, int courtyard, int wallHeight, int towerHeight, bool keep) {
    // The side counts both walls: a courtyard of 5 gives a side of 7 and walls at -3 and 3.
    const int side = courtyard + 2;
    const int half = side / 2;
    for (int i = 0; i < side; ++i)
        for (int y = 0; y < wallHeight; ++y) {
            // Neighbouring walls both write their shared corner; the grid holds one block per
            // cell, so the corner is not doubled.
            b.Cell(-half + i, y, -half);
            b.Cell(-half + i, y, -half + side - 1);
            b.Cell(-half, y, -half + i);
            b.Cell(-half + side - 1, y, -half + i);
        }
    // Crenellations on the walls, every other block.
    for (int i = 0; i < side; i += 2) {
        // Only three walls get crenellations; the front one, towards -z, stays level.
        b.Cell(-half + i, wallHeight, -half + side - 1);
        b.Cell(-half, wallHeight, -half + i);
        b.Cell(-half + side - 1, wallHeight, -half + i);
    }
    // Each 3 x 3 tower is centred on a corner of the walls. With a side of 7 the towers cover -4
    // to -2 and 2 to 4 around corners at -3 and 3.
    for (int cx : {-half - 1, -half + side - 2})
        for (int cz : {-half - 1, -half + side - 2}) {
            b.HollowTower(cx, cz, 3, towerHeight);
            // One block on each corner of the tower's top.
            b.Cell(cx, towerHeight, cz);
            b.Cell(cx + 2, towerHeight, cz);
            b.Cell(cx, towerHeight, cz + 2);
            b.Cell(cx + 2, towerHeight, cz + 2);
        }
    if (keep) {
        // The keep's side is a third of the courtyard but at least 2: a courtyard of 7 gives 2 and
        // one of 15 gives 5. It rises two blocks above the walls.
        const int k = std::max(2, courtyard / 3);
        b.Box(-k / 2, -k / 2 + 1, k, k, wallHeight + 2);
        b.Pyramid(-k / 2, -k / 2 + 1, k);
    }
}

void City(DesignBuilder& b, int columns, int rows, int maxHeight, bool bigBlocks) {
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            // Lots are 4 cells apart and buildings 2 wide, which leaves streets of 2 cells. Three
            // columns start at x = -6, -2 and 2.
            const int x = i * 4 - columns * 2, z = j * 4 - rows * 2;
            // Drawn before the test for big blocks, so each lot uses one draw and the heights of
            // the other lots are the same with or without `bigBlocks`.
            const int height = 1 + b.random.Index(maxHeight);
            // Picks every third diagonal of lots, beginning with the one through the first lot.
            if (bigBlocks && (i + j) % 3 == 0) {
                // A 2 × 2 × 2 block with a roof of unit blocks.
                b.Block({static_cast<float>(x) + 0.5f, 1.0f, static_cast<float>(z) + 0.5f}, CubeType::BLOCK,
                        Vec3(2.0f));
                // The big block fills levels 0 and 1 of these four cells, so its roof goes on
                // level 2.
                b.Box(x, z, 2, 2, 1, 2);
                continue;
            }
            b.Box(x, z, 2, 2, height);
            // A single block on the roof; the parity of column and row moves it to a different
            // corner from one lot to the next.
            if (height > 2) b.Cell(x + (i % 2), height, z + (j % 2));
        }
}

// Rings of pillars with lintels across them, the lintels turned to follow the circle (free blocks).
void Henge(DesignBuilder& b, float radius, int pillars, bool inner) {
    for (int i = 0; i < pillars; ++i) {
        const float a = TWO_PI * static_cast<float>(i) / static_cast<float>(pillars);
        // Positions are rounded to hundredths and headings to tenths of a degree, which keeps the
        // stored numbers short.
        const float x = std::round(radius * std::cos(a) * 100.0f) / 100.0f,
                    z = std::round(radius * std::sin(a) * 100.0f) / 100.0f;
        // Adding two full turns before fmod keeps the value positive: an angle of 90 degrees
        // becomes -90 + 720 = 630 and then 270.
        const float heading = std::round(std::fmod(-a * 360.0f / TWO_PI + 720.0f, 360.0f) * 10.0f) / 10.0f;
        // Pushed straight into the level, so the builder's grid does not know these blocks and
        // they do not merge with other shapes. A height of 3 around a centre at 1.5 puts the
        // pillar on the ground.
        b.Level().blocks.push_back(
            LevelBlock{{x, 1.5f, z}, {0.0f, heading, 0.0f}, {1.0f, 3.0f, 1.0f}, CubeType::BLOCK, false, 0});
        // Bridges every second gap, so 16 pillars carry 8 lintels, each resting on two pillars of
        // its own. That pairing needs an even number of pillars. The lintel's centre at 3.5 puts
        // its underside on the pillar tops at 3.
        if (i % 2 == 0) {
            const float m = a + TWO_PI / static_cast<float>(pillars) * 0.5f;
            const float mx = std::round(radius * std::cos(m) * 100.0f) / 100.0f,
                        mz = std::round(radius * std::sin(m) * 100.0f) / 100.0f;
            // The lintel is long in x, so it is turned to lie along the circle: halfway angle 0
            // gives 90 degrees, and its length then runs along z.
            const float lintel = std::round(std::fmod(90.0f - m * 360.0f / TWO_PI + 720.0f, 360.0f) * 10.0f) / 10.0f;
            b.Level().blocks.push_back(
                LevelBlock{{mx, 3.5f, mz}, {0.0f, lintel, 0.0f}, {3.0f, 1.0f, 1.0f}, CubeType::BLOCK, false, 0});
        }
    }
    if (inner) b.Pyramid(-2, -2, 5);
}

void Mushroom(DesignBuilder& b, int x, int z, int size) {
    // The stem fills levels 0 to `size` and the cap sits on it. For size 2 the stem has a radius
    // of 1.2 on levels 0 to 2, and the cap layers on levels 3, 4 and 5 have radii of 3.5, 2.8 and
    // 1.5. Size 1 does without the top layer.
    b.Disc(static_cast<float>(x), static_cast<float>(z), 0.8f + 0.2f * static_cast<float>(size), size + 1);
    b.Disc(static_cast<float>(x), static_cast<float>(z), 1.5f + static_cast<float>(size), 1, size + 1);
    b.Disc(static_cast<float>(x), static_cast<float>(z), 0.8f + static_cast<float>(size), 1, size + 2);
    if (size > 1) b.Disc(static_cast<float>(x), static_cast<float>(z), static_cast<float>(size) - 0.5f, 1, size + 3);
}

void Tree(DesignBuilder& b, int x, int z, int size) {
    b.Box(x, z, 1, 1, size + 1);
    // The crown starts on top of the trunk and shrinks by one per layer: size 2 gives radii of
    // 2.7, 1.7 and 0.7 on levels 3 to 5.
    for (int layer = 0; layer <= size; ++layer)
        b.Disc(static_cast<float>(x), static_cast<float>(z), static_cast<float>(size - layer) + 0.7f, 1,
               size + 1 + layer);
}

void Snowman(DesignBuilder& b, int x, int z) {
    // The discs are 3, 2 and 2 blocks high, and each start layer is the sum of the heights below
    // it. The last slab therefore goes on level 7; changing one height means changing every later
    // layer.
    b.Disc(static_cast<float>(x), static_cast<float>(z), 2.5f, 3);
    b.Disc(static_cast<float>(x), static_cast<float>(z), 1.7f, 2, 3);
    b.Disc(static_cast<float>(x), static_cast<float>(z), 1.2f, 2, 5);
    b.Cell(x, 5, z - 2);  // the nose
    b.Box(x - 1, z - 1, 3, 3, 1, 7);
}

void Turtle(DesignBuilder& b, int x, int z, int size) {
    const float r = 2.0f + static_cast<float>(size);
    // Four single blocks on the ground as feet; the shell starts one level higher.
    for (int dx : {-1, 1})
        for (int dz : {-1, 1}) b.Cell(x + dx * (size + 1), 0, z + dz * (size + 1));
    b.Box(x, z - size - 3, 1, 2, 1);         // neck
    b.Box(x - 1, z - size - 4, 3, 2, 2, 1);  // head
    // For size 2 the shell has radii of 4, 3.1, 2.2 and 1.3 on levels 1 to 4.
    for (int layer = 0; layer <= size + 1; ++layer)
        b.Disc(static_cast<float>(x), static_cast<float>(z), r - static_cast<float>(layer) * 0.9f, 1, 1 + layer);
}

void Rocket(DesignBuilder& b, int x, int z, int height) {
    b.Disc(static_cast<float>(x), static_cast<float>(z), 1.6f, height);
    // The nose narrows through radii of 1.2, 0.75 and 0.3, starting right above the body.
    for (int i = 0; i < 3; ++i)
        b.Disc(static_cast<float>(x), static_cast<float>(z), 1.2f - 0.45f * static_cast<float>(i), 1, height + i);
    for (auto [dx, dz] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
        b.Box(x + dx, z + dz, 1, 1, 3);
        // The outer block of each fin: an offset of 2 becomes 3 and -2 becomes -3, one cell beyond
        // the column of three.
        b.Cell(x + dx * 3 / 2, 0, z + dz * 3 / 2);
    }
}

// Stepped pyramid with a staircase up each face.
void Temple(DesignBuilder& b, int n) {
    b.Pyramid(-n / 2, -n / 2, n);
    // Each step is one higher and one cell further inwards, beginning just outside the base. With
    // n = 13 the base covers -6 to 6, so the front flight runs from z = -7 on level 0 to z = -2 on
    // level 5, and the back one from 7 to 2.
    for (int step = 0; step < n / 2; ++step)
        for (int w = -1; w <= 0; ++w) {
            b.Cell(w, step, -n / 2 - 1 + step);
            b.Cell(w, step, n - n / 2 - step);
            b.Cell(-n / 2 - 1 + step, step, w);
            b.Cell(n - n / 2 - step, step, w);
        }
}

void Colosseum(DesignBuilder& b, float radius, int height) {
    // Three nested rings, each one lower than the ring outside it: a height of 3 gives 3, 2 and 1.
    // With a height of 2 the innermost ring has no blocks at all.
    for (int ring = 0; ring < 3; ++ring) {
        const float r = radius - static_cast<float>(ring);
        // About one position per unit of the circumference, 38 for a radius of 6. Two positions
        // that round to the same cell merge.
        const int count = static_cast<int>(std::round(TWO_PI * r));
        for (int i = 0; i < count; ++i) {
            // A gate at the front, where the hole comes in.
            const float a = TWO_PI * static_cast<float>(i) / static_cast<float>(count);
            // Three quarters of a turn points to -z. The gap is an angle, so it widens with the
            // radius: 0.35 to each side is about 4.2 units at a radius of 6.
            if (std::abs(a - TWO_PI * 0.75f) < 0.35f) continue;
            const int x = static_cast<int>(std::lround(r * std::cos(a))),
                      z = static_cast<int>(std::lround(r * std::sin(a)));
            for (int y = 0; y < height - ring; ++y) b.Cell(x, y, z);
        }
    }
}

void Maze(DesignBuilder& b, int walls, int length, int height) {
    for (int i = 0; i < walls; ++i) {
        // Walls stand 7 apart around the origin: five of them lie at z = -17, -10, -3, 4 and 11.
        const int z = i * 7 - walls * 7 / 2;
        // Every second wall is moved 3 cells along x, so the open ends do not line up.
        const int shift = (i % 2 == 0) ? 0 : 3;
        b.Box(-length / 2 + shift, z, length, 1, height);
    }
}

// ----- Common levels ---------------------------------------------------------------------------------

DecodedLevel Design(int number) {
    // The seed depends on the level number alone, so editing one level leaves the random choices
    // of the others as they were.
    DesignBuilder b(static_cast<uint32_t>(1000 + number));
    switch (number) {
        case 1:
            b.Box(-1, -1, 3, 3, 1);
            break;
        case 2:
            b.Box(-3, -1, 2, 3, 2);
            b.Box(1, -1, 2, 3, 2);
            break;
        case 3:
            b.Pyramid(-2, -2, 4);
            break;
        case 4:
            b.Stairs(-1, -2, 3, 4);
            break;
        case 5:
            b.Ring(0.0f, 0.0f, 3.0f, 2);
            b.Box(-1, -1, 2, 2, 2);
            break;
        case 6:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("HI", -4, 0, 2);
            break;
        case 7:
            b.Pyramid(-3, -3, 6);
            b.LethalPost(9, 2);
            break;
        case 8:
            b.SetDefaultYRotation(FACING_CAMERA);
            // The cap of 1 overrides the figure's digits, so the duck is one block thick.
            b.Sprite(DUCK, -6, 0, 1);
            break;
        case 9:
            b.Box(-5, -1, 2, 2, 5);
            b.Box(3, -1, 2, 2, 5);
            b.Arch(-3, -1, 4, 3, 2);
            b.LethalPost(0, -8);
            b.LethalPost(0, 7);
            break;
        case 10:
            // The two slabs cross in a plus shape, and their shared 3 x 3 middle is stored once.
            // The next box covers levels 1 and 2 there, and the single block tops it on level 3.
            b.Box(-5, -1, 11, 3, 1);
            b.Box(-1, -5, 3, 11, 1);
            b.Box(-1, -1, 3, 3, 2, 1);
            b.Cell(0, 3, 0);
            for (auto [x, z] : {std::pair{-7, -7}, {7, -7}, {-7, 7}, {7, 7}}) b.LethalPost(x, z);
            break;
        case 11:
            b.Pyramid(-3, -3, 7);
            b.Stairs(-1, -7, 3, 3);
            GuardRing(b, 3, 1, 0.6f);
            break;
        case 12:
            Castle(b, 5, 2, 4, false);
            GuardRing(b, 2, 2, 0.0f);
            break;
        case 13:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(CAT, -4, 0, 2);
            Heap(b, -1, -5, 3);
            SideGuards(b, 1, 1);
            break;
        case 14:
            b.Spiral(0.0f, 0.0f, 3.0f, 3.0f, 30, {1.0f, 2.0f, 1.0f});
            b.Pyramid(-2, -2, 4);
            GuardRing(b, 3, 2, 0.3f);
            break;
        case 15:
            City(b, 3, 3, 5, false);
            GuardRing(b, 4, 1, 0.78f);
            break;
        case 16:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("WOW", -8, 0, 2);
            b.Scatter(0.0f, -4.0f, 6, 4.0f);
            SideGuards(b, 1, 2);
            break;
        case 17:
            Mushroom(b, 0, 0, 2);
            Heap(b, -7, -6, 3);
            GuardRing(b, 5, 1, 0.5f);
            break;
        case 18:
            b.BigRow(-6.0f, 0.0f, 7, {1.0f, 3.0f, 1.0f}, 1.0f);
            b.BigRow(-6.0f, 2.0f, 7, {1.0f, 2.0f, 1.0f}, 1.0f);
            b.BigRow(-5.5f, -3.0f, 5, {2.0f, 1.0f, 1.0f}, 0.5f);
            b.BigRow(-5.5f, 5.0f, 5, {2.0f, 1.0f, 1.0f}, 0.5f);
            b.Pyramid(-2, -8, 5);
            GuardRing(b, 4, 3, 0.0f);
            break;
        case 19:
            b.Pyramid(-4, -4, 8, true);
            GuardRing(b, 4, 1, 0.78f);
            break;
        case 20:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(PIG, -6, 0, 2);
            Heap(b, -2, -7, 3);
            SideGuards(b, 2, 2);
            break;
        case 21:
            b.Ring(0.0f, 0.0f, 3.0f, 3);
            b.Ring(0.0f, 0.0f, 6.5f, 1);
            b.Box(-1, -1, 2, 2, 3);
            GuardRing(b, 5, 1, 0.2f);
            break;
        case 22:
            Snowman(b, 0, 0);
            b.Scatter(0.0f, -5.0f, 8, 3.5f);
            GuardRing(b, 3, 1, 0.2f);
            break;
        case 23:
            b.Box(-3, -3, 7, 7, 2);
            // Three rows from z = -6 to -4, which end right against the slab's front edge at -3.
            b.Stairs(-1, -6, 3, 3);
            b.Stairs(-1, 4, 3, 3);
            b.Box(-1, -1, 3, 3, 2, 2);
            GuardRing(b, 4, 2, 0.78f);
            break;
        case 24:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(GIRAFFE, -6, 0);
            break;
        case 25:
            Castle(b, 7, 3, 5, true);
            GuardRing(b, 3, 2, 0.3f);
            break;
        case 26:
            b.Spiral(0.0f, 0.0f, 3.5f, 2.5f, 70, {1.0f, 2.0f, 1.0f});
            b.Pyramid(-2, -2, 5);
            GuardRing(b, 5, 2, 0.0f);
            break;
        case 27:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("YAY", -9, 0, 3);
            SideGuards(b, 1, 1);
            break;
        case 28:
            City(b, 4, 4, 6, false);
            GuardRing(b, 6, 2, 0.39f);
            break;
        case 29:
            Turtle(b, 0, 0, 2);
            Heap(b, 6, 5, 3);
            GuardRing(b, 5, 1, 0.9f);
            break;
        case 30:
            b.Pyramid(-5, -5, 10);
            GuardRing(b, 6, 2, 0.0f);
            break;
        case 31:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(FISH, -6, 0, 2);
            b.Sprite(FISH, -2, 6, 2);
            SideGuards(b, 2, 1);
            break;
        case 32:
            Colosseum(b, 6.0f, 3);
            b.Pyramid(-1, -1, 3);
            GuardRing(b, 6, 2, 0.0f);
            break;
        case 33:
            Tree(b, -5, 0, 2);
            Tree(b, 0, 4, 3);
            Tree(b, 5, -1, 2);
            b.Scatter(0.0f, -5.0f, 6, 3.0f);
            GuardRing(b, 6, 1, 0.2f);
            break;
        case 34:
            Henge(b, 7.0f, 16, false);
            b.Pyramid(-3, -3, 7);
            GuardRing(b, 5, 2, 0.7f);
            break;
        case 35:
            // The radii are 7, 5.6, 4.2, 2.8 and 1.4, from the ground up.
            for (int layer = 0; layer < 5; ++layer) b.Disc(0.0f, 0.0f, 7.0f - 1.4f * layer, 1, layer);
            GuardRing(b, 6, 1, 0.0f);
            break;
        case 36:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("FUN", -9, 0, 3);
            b.Stairs(-3, -6, 7, 2);
            SideGuards(b, 1, 2);
            break;
        case 37:
            Castle(b, 9, 3, 6, true);
            GuardRing(b, 7, 2, 0.0f);
            break;
        case 38:
            Rocket(b, 0, 0, 8);
            b.Box(-5, -5, 11, 11, 1);
            GuardRing(b, 6, 3, 0.3f);
            break;
        case 39:
            City(b, 5, 4, 6, true);
            GuardRing(b, 7, 2, 0.2f);
            break;
        case 40:
            b.Pyramid(-6, -6, 12);
            // Four columns, 4 high and centred at 2, stand on the ground outside the pyramid,
            // which covers -6 to 5.
            for (auto [x, z] : {std::pair{-8, -8}, {8, -8}, {-8, 8}, {8, 8}})
                b.Block({float(x), 2.0f, float(z)}, CubeType::BLOCK, {1.0f, 4.0f, 1.0f});
            GuardRing(b, 8, 2, 0.0f);
            break;
        case 41:
            b.SetDefaultYRotation(FACING_CAMERA);
            // The figure is 13 cells wide, so the front two ducks cover x from -14 to -2 and from
            // 2 to 14. The third stands 8 rows behind them, across the gap.
            b.Sprite(DUCK, -14, 0, 2);
            b.Sprite(DUCK, 2, 0, 2);
            b.Sprite(DUCK, -6, 8, 3);
            SideGuards(b, 2, 1);
            break;
        case 42:
            Maze(b, 5, 16, 2);
            GuardRing(b, 8, 2, 0.0f);
            break;
        case 43:
            Henge(b, 10.0f, 22, false);
            b.Pyramid(-4, -4, 9, true);
            b.Ring(0.0f, 0.0f, 7.0f, 2);
            GuardRing(b, 8, 2, 0.2f);
            break;
        case 44:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(SNAIL, -13, 0);
            b.Sprite(SNAIL, 1, 4);
            b.Box(-14, -6, 28, 2, 1);
            SideGuards(b, 2, 1);
            break;
        case 45:
            Castle(b, 11, 4, 7, true);
            GuardRing(b, 6, 3, 1.1f);
            break;
        case 46:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("HELLO", -15, 0, 3);
            b.Box(-15, -3, 30, 2, 1);
            SideGuards(b, 2, 2);
            break;
        case 47:
            // The pyramids cover x from -14 to -6 and from 5 to 13, which leaves the cells from -5
            // to 4 for the arch.
            b.Pyramid(-14, -4, 9);
            b.Pyramid(5, -4, 9);
            b.Arch(-5, -1, 8, 4, 3);
            GuardRing(b, 8, 2, 0.4f);
            break;
        case 48:
            // The outer building has rings of radius 10, 9 and 8 and the inner one starts at 5, so
            // a free strip stays between them. Both gates face the same way.
            Colosseum(b, 10.0f, 4);
            Colosseum(b, 5.0f, 2);
            GuardRing(b, 9, 2, 0.0f);
            break;
        case 49:
            City(b, 6, 5, 8, true);
            GuardRing(b, 9, 2, 0.3f);
            break;
        case 50:
            Mushroom(b, -6, -5, 3);
            Mushroom(b, 6, -4, 2);
            Mushroom(b, 0, 6, 4);
            Mushroom(b, -7, 7, 1);
            GuardRing(b, 9, 1, 0.0f);
            break;
        case 51:
            Temple(b, 13);
            GuardRing(b, 9, 2, 0.35f);
            break;
        case 52:
            b.Spiral(-11.0f, 0.0f, 1.5f, 2.0f, 45, {1.0f, 2.0f, 1.0f});
            b.Spiral(11.0f, 0.0f, 1.5f, 2.0f, 45, {1.0f, 3.0f, 1.0f});
            b.Pyramid(-5, -5, 10);
            GuardRing(b, 9, 2, 0.0f);
            break;
        case 53:
            Castle(b, 13, 4, 8, true);
            // The small pyramid ends at -8 in x and z, where the castle's corner tower begins, so
            // the two overlap in that one column and merge there.
            b.Pyramid(-12, -12, 5);
            GuardRing(b, 10, 3, 0.2f);
            break;
        case 54:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Sprite(GIRAFFE, -15, 7);
            b.Sprite(PIG, 1, 7);
            b.Sprite(DUCK, -14, -3);
            b.Sprite(CAT, 3, -3);
            b.Box(-15, -8, 30, 3, 1);
            SideGuards(b, 2, 1);
            break;
        case 55:
            b.SetDefaultYRotation(FACING_CAMERA);
            b.Text("BIG", -9, 6, 5);
            b.Text("WOW", -10, -4, 5);
            b.Box(-10, -8, 21, 2, 1);
            SideGuards(b, 3, 2);
            break;
        case 56:
            b.Pyramid(-8, -8, 16);
            GuardRing(b, 10, 2, 0.2f);
            break;
        case 57:
            Castle(b, 15, 5, 9, true);
            // The temple reaches 4 cells from the origin with its stairs and fits in the
            // courtyard, which spans -7 to 7. Where it meets the keep, the shared cells merge.
            Temple(b, 7);
            GuardRing(b, 10, 3, 0.0f);
            break;
        case 58:
            City(b, 7, 6, 9, true);
            GuardRing(b, 11, 2, 0.3f);
            break;
        case 59:
            Colosseum(b, 13.0f, 5);
            Colosseum(b, 8.0f, 3);
            b.Pyramid(-3, -3, 6);
            GuardRing(b, 9, 2, 0.4f);
            break;
        // Takes every number without a case of its own, not just the one after 59.
        default:
            Castle(b, 19, 5, 10, true);
            Temple(b, 11);
            GuardRing(b, 12, 3, 0.2f);
            break;
    }
    return b.Level();
}

// ----- Bonus pictures ---------------------------------------------------------------------------------

// Pictures laid flat, top row farthest away; a letter is a colour of the bonus palette.
int BonusColour(char c) {
    // A letter's place in this string, plus one, is its colour number: 'w' gives 1 and 't' gives
    // 16. The order has to match the palette's "bonus" list, and moving a letter recolours every
    // picture that uses it.
    static const std::string KEYS =
        "wkroygGbBpinshlt";  // white, black, red, orange, yellow, green, dark green,
                             // sky, blue, purple, pink, brown, peach, grey, light grey, teal
    const size_t at = KEYS.find(c);
    // A '.' is not among the keys and so gives 0, which BonusLevel leaves empty. A mistyped letter
    // ends up as a hole in the same way.
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

const std::vector<std::vector<std::string>>& Pictures() {
    // Built on the first call and kept, so the reference that is returned stays valid.
    static const std::vector<std::vector<std::string>> PICTURES = {
        {"..kkk...kkk..", ".krrrk.krrrk.", "krrwrrkrrrrrk", "krwrrrrrrrrrk", "krrrrrrrrrrrk", ".krrrrrrrrrk.",
         "..krrrrrrrk..", "...krrrrrk...", "....krrrk....", ".....krk.....", "......k......"},
        {"....rrrrrr....", "..rrwwrrrrrr..", ".rrwwwwrrwwrr.", ".rrwwwwrrwwwr.", "rrrrwwrrrrrwrr", "rwwrrrrrrrrrrr",
         "wwwwrrrwwrrrww", ".kkkkkkkkkkkk.", "....ssssss....", "....sksks.....", "....ssssss....", ".....ssss....."},
        {".....o.o.....", "..o..ooo..o..", "...yyyyyyy...", "..yyyyyyyyy..", ".oyykyyykyyo.", "ooyyyyyyyyyoo",
         ".oyyyyyyyyyo.", "..yykyyykyy..", "..yyykkkyyy..", "...yyyyyyy...", "..o..ooo..o..", ".....o.o....."},
        {".....GGG.....", "...GGgggGG...", "..GgggggggG..", ".GggggrgggggG", ".GgggggggrggG", "GggrgggggyggG",
         ".GGgggggggGG.", "...GGnnGGG...", ".....nn......", ".....nn......", "....nnnn.....", "..ggggggggg.."},
        {".....bbbb.......", "...bbbbbbbb...bb", "..bwkbbbbbbb.bbb", ".bbbbbbbbbbbbbb.", "..bbBbBbBbbb.bbb",
         "...bbbbbbbb...bb", ".....bbbb......."},
        {"....iiii....", "..iiiiiiii..", ".iiiwiiiiii.", ".iiiiiiiwii.", "..wwwwwwww..", "..oyoyoyoy..", "...oyoyoyo..",
         "...yoyoyoy..", "....oyoyo...", ".....yoy....", "......o....."},
        {".....r.....", "....rrr....", "...wwwww...", "...wbbbw...", "...wbBbw...", "...wbbbw...", "...wwwww...",
         "..rwwwwwr..", ".rrwwwwwrr.", ".rr.ooo.rr.", "....yoy....", ".....y....."},
        {"...ii..ii...", "..iiiiiiii..", "..iiyyyyii..", "...iyyyyi...", "..iiyyyyii..", "..iiiiiiii..", "...ii..ii...",
         ".....gg.....", "..gg.gg.....", "...gggg.gg..", ".....gggg...", ".....gg....."},
        {"o.........o", "oo.......oo", "ooooooooooo", "okkooooookko", "okkooooookko", "ooooooooooo", "oooooiooooo",
         "oowoooooowo", ".ooooooooo.", "..ooooooo.."},
        {"......r......", ".....rrr.....", "....rrrrr....", "...rrrrrrr...", "..rrrrrrrrr..", ".rrrrrrrrrrr.",
         "..wwwwwwwww..", "..wbbwwwbbw..", "..wbbwnwbbw..", "..wwwwnwwww..", "..wwwwnwwww..", "ggggggggggggg"},
    };
    return PICTURES;
}

// ----- Challenges ------------------------------------------------------------------------------------

DecodedLevel Challenge(int number) {
    DesignBuilder b(static_cast<uint32_t>(5000 + number));
    // Five kinds of level take turns, while number / 5 makes them grow. That quotient rises at the
    // fifth level of a round, so level 5 is already one size up: its temple has a base of 7 + 2 =
    // 9.
    switch ((number - 1) % 5) {
        case 0:
            // Levels 1, 6 and 11 get bases of 6, 8 and 10 starting at -3, -4 and -5, so the
            // pyramid grows evenly about the origin.
            b.Pyramid(-3 - number / 5, -3 - number / 5, 6 + 2 * (number / 5));
            break;
        case 1:
            // Level 2 has a courtyard of 5 and no keep; level 7 has a courtyard of 7, walls 3 high
            // and a keep.
            Castle(b, 5 + 2 * (number / 5), 2 + number / 5, 4 + number / 5, number > 5);
            break;
        case 2:
            City(b, 3 + number / 5, 3, 4 + number / 5, number > 5);
            break;
        case 3:
            Colosseum(b, 5.0f + 2.0f * static_cast<float>(number / 5), 2 + number / 5);
            break;
        default:
            Temple(b, 7 + 2 * (number / 5));
            break;
    }
    // Red blocks guard every side: a ring just beyond reach of what tumbles, later another farther out.
    GuardRing(b, 3 + number / 4, 1 + number % 3, 0.1f * static_cast<float>(number), 1.0f);
    // An `extra` of 7 instead of 1 puts this ring about 6 units farther out. Its distance is again
    // taken from the normal blocks, but the first ring's posts do count towards the centre it is
    // drawn around.
    if (number > 10) GuardRing(b, 3 + number / 5, 2, 0.35f + 0.1f * static_cast<float>(number), 7.0f);
    return b.Level();
}

// ----- Assembling the shipped set ---------------------------------------------------------------------

// The level number of a source named "NNNN-name.json" (or "NNNN.vox", "NNNN_name.png").
std::optional<int> SourceSlot(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = file.stem().string();
    if (ext != ".json" && ext != ".vox" && ext != ".png") return std::nullopt;
    // The length test comes first, because begin() + 4 is valid only for four or more characters.
    if (stem.size() < 4 ||
        !std::all_of(stem.begin(), stem.begin() + 4, [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    // A fifth digit means that this is not a level number: "0012-duck" gives 12, while "00123" is
    // passed over.
    if (stem.size() > 4 && stem[4] != '-' && stem[4] != '_' && stem[4] != '.') return std::nullopt;
    // Four digits always fit an int, and leading zeros are fine. "0000" gives 0, which SourcesIn
    // refuses.
    return std::stoi(stem.substr(0, 4));
}

std::map<int, fs::path> SourcesIn(const fs::path& folder, int count) {
    std::map<int, fs::path> found;
    std::error_code ec;
    // A missing folder is no error: the map stays empty and every level of that type comes from
    // its design.
    if (!fs::is_directory(folder, ec)) return found;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified. Sorting makes the same file win, and the same one be blamed,
    // whenever two claim a level.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::optional<int> number = SourceSlot(file);
        // Files that are not named like a level, such as notes, are passed over. A proper name
        // with a number out of range is an error, since its level would otherwise silently go
        // missing.
        if (!number) continue;
        const int slot = *number;
        if (slot < 1 || slot > count)
            throw std::runtime_error(file.string() + ": level " + std::to_string(slot) + " is not one of 1.." +
                                     std::to_string(count));
        // emplace leaves an existing entry alone, so `found[slot]` still names the first file for
        // the message.
        if (!found.emplace(slot, file).second)
            throw std::runtime_error(file.string() + ": level " + std::to_string(slot) + " already comes from " +
                                     found[slot].string());
    }
    return found;
}

}  // namespace

DecodedLevel CommonLevel(int number) {
    DecodedLevel level = Design(number);
    // Runs on the finished design, when all its posts are in place. ChallengeLevel does the same,
    // but BuildShippedSet does not apply it to hand-written sources.
    DropUnsafeLethal(level, false);
    return level;
}

DecodedLevel BonusLevel(int number) {
    // Numbers count from 1 and wrap around the pictures: with ten of them, level 11 shows the
    // first one again.
    const std::vector<std::string>& picture =
        Pictures()[static_cast<size_t>((number - 1) % static_cast<int>(Pictures().size()))];
    DecodedLevel level;
    level.defaultYRotation = FACING_CAMERA;
    size_t width = 0;
    // The longest row sets the width, so a shorter row is simply empty at its right end.
    for (const std::string& line : picture) width = std::max(width, line.size());
    const int wide = static_cast<int>(width) * BONUS_PIXEL_SIZE,
              deep = static_cast<int>(picture.size()) * BONUS_PIXEL_SIZE;
    for (size_t row = 0; row < picture.size(); ++row)
        for (size_t column = 0; column < picture[row].size(); ++column) {
            const int colour = BonusColour(picture[row][column]);
            if (colour == 0) continue;
            for (int dx = 0; dx < BONUS_PIXEL_SIZE; ++dx)
                for (int dz = 0; dz < BONUS_PIXEL_SIZE; ++dz) {
                    LevelBlock block;
                    // The same layout as ImportPng gives, with the top row at the largest z. The
                    // first picture is 13 x 11 and so covers 26 x 22 blocks: its left column
                    // starts at x = -13, its top row at z = 9 and its bottom row at z = -11.
                    block.position = {
                        static_cast<float>(static_cast<int>(column) * BONUS_PIXEL_SIZE + dx - wide / 2), 0.5f,
                        static_cast<float>((static_cast<int>(picture.size() - 1 - row)) * BONUS_PIXEL_SIZE + dz -
                                           deep / 2)};
                    block.colored = true;
                    block.colorIndex = colour;
                    level.blocks.push_back(block);
                }
        }
    return level;
}

DecodedLevel ChallengeLevel(int number) {
    DecodedLevel level = Challenge(number);
    DropUnsafeLethal(level, false);
    return level;
}

std::vector<ShippedFile> BuildShippedSet(const fs::path& sources) {
    std::vector<ShippedFile> files;
    // Appends levels 1 to `count` of one type. `design` is called only for numbers without a
    // source file.
    auto add = [&](LevelType type, int count, const char* folder, DecodedLevel (*design)(int)) {
        const std::map<int, fs::path> handWritten = SourcesIn(sources / folder, count);
        for (int n = 1; n <= count; ++n) {
            ShippedFile file;
            // Dereferenced without a test, so every number up to `count` must have an address for
            // its type.
            file.address = *LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), n);
            const auto it = handWritten.find(n);
            try {
                if (it != handWritten.end()) {
                    leveltools::CompileOptions options;
                    // The folder decides the type, so a bonus source placed among the common ones
                    // is refused by CompileSource.
                    options.type = type;
                    // The palette lies beside the source folder, not in it: for "data/levels" it
                    // is "data/config/BlockPalettes.json".
                    options.palette = sources.parent_path() / "config" / "BlockPalettes.json";
                    options.pixelSize = BONUS_PIXEL_SIZE;
                    options.lethalPaletteIndices = {SOURCE_LETHAL_PALETTE_INDEX};
                    file.level = leveltools::CompileSource(it->second, options);
                    file.origin = it->second.string();
                } else {
                    file.level = leveltools::CompileDesign(design(n), type);
                    file.origin = "design";
                }
                // Hand-written or designed, every shipped level must be one the player can win.
                if (type != LevelType::BONUS) {
                    // Checks the level decoded from the compiled bytes, so the test covers what
                    // will be shipped, whether it came from a design or a source.
                    const std::vector<std::string> unreachable =
                        UnreachableTargets(LevelFormat::Decode(file.level.data, type), false);
                    if (!unreachable.empty())
                        throw leveltools::CompileError("the player cannot win it: " + unreachable.front() + " (and " +
                                                       std::to_string(unreachable.size() - 1) + " more)");
                }
            } catch (const leveltools::CompileError& e) {
                // A CompileError does not say which level failed, so the source's path or the
                // level's address is put in front. The first failure ends the whole build, and no
                // partial set is returned.
                throw std::runtime_error((it != handWritten.end() ? it->second.string() : file.address) + ": " +
                                         e.what());
            }
            files.push_back(std::move(file));
        }
    };
    // The returned list keeps this order, with the numbers rising within each type.
    add(LevelType::COMMON, COMMON_LEVEL_COUNT, "common", CommonLevel);
    add(LevelType::BONUS, BONUS_LEVEL_COUNT, "bonus", BonusLevel);
    add(LevelType::CHALLENGE, CHALLENGE_LEVEL_COUNT, "challenge", ChallengeLevel);
    return files;
}

}  // namespace blockfall::designs
