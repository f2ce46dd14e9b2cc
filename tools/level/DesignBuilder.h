#pragma once
// Building blocks of the level designs: boxes, pyramids, stairs, arches, rings, standing letters and
// sprites, voxel figures and loose turned blocks, collected on the level's grid.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "src/core/KRandom.h"
#include "src/levels/LevelFormat.h"

namespace blockfall::designs {

// Unit blocks stand with their centres on whole x and z and at heights 0.5, 1.5, ...; a cell holds
// at most one block, so overlapping shapes merge.
class DesignBuilder {
public:
    explicit DesignBuilder(uint32_t seed) : random(seed) {}

    // One block; `scale` in whole units, `euler` in degrees (quarter turns stay on the grid).
    void Block(engine::Vec3 centre, CubeType type = CubeType::BLOCK, engine::Vec3 scale = engine::Vec3(1.0f),
               engine::Vec3 euler = engine::Vec3(0.0f));
    // A unit block in cell (x, level, z): centre (x, level + 0.5, z).
    void Cell(int x, int level, int z, CubeType type = CubeType::BLOCK);
    bool IsTaken(int x, int level, int z) const;

    // w × d blocks, h high, from cell (x, y0, z).
    void Box(int x, int z, int w, int d, int h, int y0 = 0, CubeType type = CubeType::BLOCK);
    // A stepped pyramid on an n × n base; `hollow` leaves each layer's inside empty but the top.
    void Pyramid(int x, int z, int n, bool hollow = false);
    // A square tower's walls, w × w, h high.
    void HollowTower(int x, int z, int w, int h);
    // Steps rising along +z: `steps` steps of `depth` rows, each one higher, w wide.
    void Stairs(int x, int z, int w, int steps, int depth = 1);
    // Two pillars and a lintel along x: the opening is `span` wide and `height` high.
    void Arch(int x, int z, int span, int height, int depth = 1);
    // Blocks on a circle around (cx, cz), `h` high, spaced about one unit.
    void Ring(float cx, float cz, float radius, int h, int y0 = 0);
    // A filled disc, h high, from layer y0.
    void Disc(float cx, float cz, float radius, int h, int y0 = 0);
    // Standing text in a 5 × 5 pixel font facing -z, its bottom-left at cell (x, 0, z), `depth` deep.
    void Text(const std::string& text, int x, int z, int depth = 1, int spacing = 1);
    // A standing picture facing -z: rows top to bottom; a digit is that many blocks deep (centred on
    // z) up to `maxDepth`, 'L' two single blocks at the front and back of the body (legs), '.' empty.
    void Sprite(const std::vector<std::string>& rows, int x, int z, int maxDepth = 9);
    // Layers of a voxel figure from the ground up, each seen from above (rows run from the far side
    // to the near one); '#' a block, '.' empty.
    void Voxels(const std::vector<std::vector<std::string>>& layers, int x, int z);
    // Blocks of `scale` standing on the ground in a row along x from (x, z), `gap` apart.
    void BigRow(float x, float z, int count, engine::Vec3 scale, float gap, CubeType type = CubeType::BLOCK);
    // Standing blocks of `scale` along a spiral around (cx, cz), each turned to follow it (free blocks).
    void Spiral(float cx, float cz, float startRadius, float growth, int count, engine::Vec3 scale);
    // Loose unit blocks turned at random angles around (cx, cz) within `spread` (free blocks).
    void Scatter(float cx, float cz, int count, float spread);
    // A lethal post of `h` blocks in cell column (x, z).
    void LethalPost(int x, int z, int h = 1);

    void SetDefaultYRotation(float degrees) { level.defaultYRotation = degrees; }
    const DecodedLevel& Level() const { return level; }
    DecodedLevel& Level() { return level; }
    int Count() const { return static_cast<int>(level.blocks.size()); }

    KRandom::Generator random;

private:
    DecodedLevel level;
    std::set<std::tuple<int, int, int>> cells;  // half units
};

}  // namespace blockfall::designs
