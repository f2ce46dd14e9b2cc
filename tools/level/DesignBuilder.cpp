/*
 * Builds level designs out of simple shapes, adding blocks to one level. Most shapes are made of
 * unit cells on a whole-number grid, with level 0 resting on the ground, and pass through Cell to
 * Block, which drops a block whose centre is already taken. Shapes may therefore overlap, and the
 * one placed first wins. Spiral and Scatter add their turned blocks to the level directly, so
 * neither the duplicate check nor IsTaken knows of them. Scatter avoids what is already in the
 * level, so it belongs after the shapes it has to keep clear of.
 */
#include "tools/level/DesignBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace blockfall::designs {
namespace {

using engine::Vec3;

constexpr float TWO_PI = 6.2831853f;

// 5 × 5 letters, rows top to bottom; narrow letters are narrower.
const std::map<char, std::vector<std::string>>& Font() {
    // Built once, on the first call. The rows of a letter must be equally long, since Text moves
    // on by the width of the first. Characters without an entry, such as Q, X and lower case, are
    // skipped by Text.
    static const std::map<char, std::vector<std::string>> FONT = {
        {'A', {".###.", "#...#", "#####", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "####.", "#...#", "####."}},
        {'C', {".####", "#....", "#....", "#....", ".####"}},
        {'D', {"####.", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "####.", "#....", "#####"}},
        {'F', {"#####", "#....", "####.", "#....", "#...."}},
        {'G', {".####", "#....", "#..##", "#...#", ".###."}},
        {'H', {"#...#", "#...#", "#####", "#...#", "#...#"}},
        {'I', {"###", ".#.", ".#.", ".#.", "###"}},
        {'J', {"..###", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "###..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "####.", "#....", "#...."}},
        {'R', {"####.", "#...#", "####.", "#..#.", "#...#"}},
        {'S', {".####", "#....", ".###.", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
        {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "...#.", "..#..", ".#...", "#####"}},
        {'1', {".#.", "##.", ".#.", ".#.", "###"}},
        {'2', {"###.", "...#", ".##.", "#...", "####"}},
        {'3', {"###.", "...#", ".##.", "...#", "###."}},
        {'0', {".##.", "#..#", "#..#", "#..#", ".##."}},
        {' ', {"..", "..", "..", "..", ".."}},
    };
    return FONT;
}

}  // namespace

void DesignBuilder::Block(Vec3 centre, CubeType type, Vec3 scale, Vec3 euler) {
    // The key is the centre in half units, so a cell's height of 0.5 becomes the whole number 1.
    // Size, turn and type play no part: a second block at the same centre is dropped even if it
    // differs, and so is one whose centre rounds to the same half units.
    const auto key =
        std::make_tuple(static_cast<int>(std::lround(centre.x * 2)), static_cast<int>(std::lround(centre.y * 2)),
                        static_cast<int>(std::lround(centre.z * 2)));
    if (!cells.insert(key).second) return;
    level.blocks.push_back(LevelBlock{centre, euler, scale, type, false, 0});
}

void DesignBuilder::Cell(int x, int levelY, int z, CubeType type) {
    Block({static_cast<float>(x), static_cast<float>(levelY) + 0.5f, static_cast<float>(z)}, type);
}

bool DesignBuilder::IsTaken(int x, int levelY, int z) const {
    // The key Block makes for a cell: (3, 0, 2) has its centre at (3, 0.5, 2) and gives {6, 1, 4}.
    // A scaled block takes only the key of its own centre, not every cell it covers.
    return cells.contains({2 * x, 2 * levelY + 1, 2 * z});
}

// x and z are the lowest corner and y0 the lowest level; w runs along x and d along z. A size of
// zero or less adds nothing.
void DesignBuilder::Box(int x, int z, int w, int d, int h, int y0, CubeType type) {
    for (int iy = 0; iy < h; ++iy)
        for (int ix = 0; ix < w; ++ix)
            for (int iz = 0; iz < d; ++iz) Cell(x + ix, y0 + iy, z + iz, type);
}

void DesignBuilder::Pyramid(int x, int z, int n, bool hollow) {
    // Each layer is set in by one cell on every side: n = 5 gives sides of 5, 3 and 1, n = 4 gives
    // 4 and 2. Hollow, the first keeps 16 + 8 + 1 = 25 cells instead of 35.
    for (int layer = 0; n - 2 * layer > 0; ++layer) {
        const int side = n - 2 * layer;
        for (int ix = 0; ix < side; ++ix)
            for (int iz = 0; iz < side; ++iz) {
                const bool edge = ix == 0 || iz == 0 || ix == side - 1 || iz == side - 1;
                if (hollow && !edge && side > 2) continue;
                Cell(x + layer + ix, layer, z + layer + iz);
            }
    }
}

// Walls one cell thick with neither floor nor roof: w = 4 gives 12 cells a level.
void DesignBuilder::HollowTower(int x, int z, int w, int h) {
    for (int iy = 0; iy < h; ++iy)
        for (int ix = 0; ix < w; ++ix)
            for (int iz = 0; iz < w; ++iz)
                if (ix == 0 || iz == 0 || ix == w - 1 || iz == w - 1) Cell(x + ix, iy, z + iz);
}

void DesignBuilder::Stairs(int x, int z, int w, int steps, int depth) {
    // Each step is solid down to the ground, and the stairs climb towards larger z.
    for (int s = 0; s < steps; ++s) Box(x, z + s * depth, w, depth, s + 1);
}

void DesignBuilder::Arch(int x, int z, int span, int height, int depth) {
    Box(x, z, 1, depth, height);
    Box(x + span + 1, z, 1, depth, height);
    // The beam lies on top of the posts, so the arch is height + 1 tall. A span of 3 puts the
    // posts at x and x + 4 under a beam 5 cells long.
    Box(x, z, span + 2, depth, 1, height);
}

void DesignBuilder::Ring(float cx, float cz, float radius, int h, int y0) {
    // About one step per unit of circumference: a radius of 3 gives 19. Steps that round to the
    // same cell are merged by Block.
    const int count = std::max(6, static_cast<int>(std::round(TWO_PI * radius)));
    for (int i = 0; i < count; ++i) {
        const float a = TWO_PI * static_cast<float>(i) / static_cast<float>(count);
        const int x = static_cast<int>(std::lround(cx + radius * std::cos(a)));
        const int z = static_cast<int>(std::lround(cz + radius * std::sin(a)));
        for (int iy = 0; iy < h; ++iy) Cell(x, y0 + iy, z);
    }
}

void DesignBuilder::Disc(float cx, float cz, float radius, int h, int y0) {
    const int r = static_cast<int>(std::ceil(radius));
    for (int ix = -r; ix <= r; ++ix)
        for (int iz = -r; iz <= r; ++iz) {
            const float x = std::round(cx) + static_cast<float>(ix), z = std::round(cz) + static_cast<float>(iz);
            // The extra 0.2 fills out the rim a little: with a radius of 2.1 around a whole-number
            // centre, the cell at (2, 1), 2.24 away, is still included.
            if (std::hypot(x - cx, z - cz) > radius + 0.2f) continue;
            for (int iy = 0; iy < h; ++iy) Cell(static_cast<int>(x), y0 + iy, static_cast<int>(z));
        }
}

void DesignBuilder::Text(const std::string& text, int x, int z, int depth, int spacing) {
    int cursor = x;
    for (char c : text) {
        const auto it = Font().find(c);
        // Takes no room at all, unlike a space, which has a glyph of its own and moves the cursor.
        if (it == Font().end()) continue;
        const std::vector<std::string>& glyph = it->second;
        const int height = static_cast<int>(glyph.size());
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < static_cast<int>(glyph[static_cast<size_t>(row)].size()); ++column)
                if (glyph[static_cast<size_t>(row)][static_cast<size_t>(column)] == '#')
                    for (int iz = 0; iz < depth; ++iz) Cell(cursor + column, height - 1 - row, z + iz);
        cursor += static_cast<int>(glyph.front().size()) + spacing;
    }
}

// A picture seen from the front, with its last row on the ground. A digit is the cell's depth,
// centred on z; L makes a pair of cells, one in front and one behind; other characters leave a
// gap.
void DesignBuilder::Sprite(const std::vector<std::string>& rows, int x, int z, int maxDepth) {
    const int height = static_cast<int>(rows.size());
    for (int row = 0; row < height; ++row) {
        const std::string& line = rows[static_cast<size_t>(row)];
        for (int column = 0; column < static_cast<int>(line.size()); ++column) {
            const char c = line[static_cast<size_t>(column)];
            const int y = height - 1 - row;
            if (c == 'L') {
                // A maxDepth of 2 or more gives 1, which leaves the middle free between the pair.
                // With 1 both cells fall on z, and Block keeps one.
                const int side = std::min(maxDepth, 3) / 2;
                Cell(x + column, y, z - side);
                Cell(x + column, y, z + side);
            } else if (c >= '1' && c <= '9') {
                const int depth = std::min(c - '0', maxDepth);
                // A depth of 3 fills z - 1 to z + 1; an even depth reaches one cell further to the
                // low side, so 2 fills z - 1 and z.
                for (int iz = 0; iz < depth; ++iz) Cell(x + column, y, z - depth / 2 + iz);
            }
        }
    }
}

// Layers go from the ground up. Within one the first row is the farthest along z, as on a plan: of
// 4 rows, the first lands on z + 3 and the last on z.
void DesignBuilder::Voxels(const std::vector<std::vector<std::string>>& layers, int x, int z) {
    for (size_t layer = 0; layer < layers.size(); ++layer) {
        const std::vector<std::string>& rows = layers[layer];
        const int depth = static_cast<int>(rows.size());
        for (int row = 0; row < depth; ++row)
            for (int column = 0; column < static_cast<int>(rows[static_cast<size_t>(row)].size()); ++column)
                if (rows[static_cast<size_t>(row)][static_cast<size_t>(column)] == '#')
                    Cell(x + column, static_cast<int>(layer), z + depth - 1 - row);
    }
}

// x is the centre of the first block, and gap is the space between faces: blocks 2 wide with a gap
// of 0.5 stand 2.5 apart. Half the height as y rests them on the ground.
void DesignBuilder::BigRow(float x, float z, int count, Vec3 scale, float gap, CubeType type) {
    for (int i = 0; i < count; ++i)
        Block({x + static_cast<float>(i) * (scale.x + gap), scale.y * 0.5f, z}, type, scale);
}

void DesignBuilder::Spiral(float cx, float cz, float startRadius, float growth, int count, Vec3 scale) {
    float angle = 0.0f;
    float radius = startRadius;
    for (int i = 0; i < count; ++i) {
        const float x = cx + radius * std::cos(angle), z = cz + radius * std::sin(angle);
        // Rounded to the file's hundredths and tenths of a degree, so what is checked is what ships.
        const float heading = std::round(-angle * 360.0f / TWO_PI * 10.0f) / 10.0f;
        // The turn is minus the angle, so the blocks follow the curve; adding 720 before fmod
        // brings negative headings into 0 to 360, so -90 becomes 270.
        LevelBlock block{{std::round(x * 100.0f) / 100.0f, scale.y * 0.5f, std::round(z * 100.0f) / 100.0f},
                         {0.0f, std::fmod(heading + 720.0f, 360.0f), 0.0f},
                         scale,
                         CubeType::BLOCK,
                         false,
                         0};
        level.blocks.push_back(block);
        // At a radius of 4 the step is 0.4 radians. The floor of 0.5 limits it to 3.2 near the
        // centre, where the division would otherwise run away.
        const float step = 1.6f / std::max(radius, 0.5f);  // about 1.6 units along the curve
        angle += step;
        // growth is the gain in radius over one full turn, shared out by the angle covered.
        radius += growth * step / TWO_PI;
    }
}

void DesignBuilder::Scatter(float cx, float cz, int count, float spread) {
    constexpr int ATTEMPTS = 40;          // draws per block before it is left out
    constexpr float MIN_DISTANCE = 1.5f;  // world units between centres: turned blocks never overlap
    // A block that finds no room in its 40 draws is left out, so a crowded area may receive fewer
    // than count.
    for (int i = 0; i < count; ++i)
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            // Braces evaluate their values from left to right, so x is always drawn before z and
            // the same random sequence gives the same layout. The area is a square reaching spread
            // to each side of the centre.
            const Vec3 at{std::round((cx + random.Range(-spread, spread)) * 100.0f) / 100.0f, 0.5f,
                          std::round((cz + random.Range(-spread, spread)) * 100.0f) / 100.0f};
            const float turn = std::round(random.Range(5.0f, 85.0f));
            const bool free = std::none_of(level.blocks.begin(), level.blocks.end(), [&](const LevelBlock& other) {
                // Only blocks reaching below height 1 can touch the new one, which stands on the
                // ground. The distance grows with the other's size: 1.5 for a unit block, 2.5 for
                // one 3 wide.
                return other.position.y - other.scale.y * 0.5f < 1.0f &&
                       std::hypot(other.position.x - at.x, other.position.z - at.z) <
                           MIN_DISTANCE + std::max(other.scale.x, other.scale.z) * 0.5f - 0.5f;
            });
            if (!free) continue;
            level.blocks.push_back(LevelBlock{at, {0.0f, turn, 0.0f}, Vec3(1.0f), CubeType::BLOCK, false, 0});
            break;
        }
}

void DesignBuilder::LethalPost(int x, int z, int h) {
    // A cell that is already taken keeps its earlier type, so a post has to be placed before any
    // shape that would cover it.
    for (int iy = 0; iy < h; ++iy) Cell(x, iy, z, CubeType::LETHAL);
}

}  // namespace blockfall::designs
