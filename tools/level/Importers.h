#pragma once
// Level importers: MagicaVoxel models for common and challenge levels, PNG pixel art for bonus levels.
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/levels/LevelFormat.h"

namespace blockfall::leveltools {

// Input an importer refuses (unreadable, malformed, too large, empty); the message gives the reason.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an importer made, beside the blocks: remarks for its report.
struct Imported {
    DecodedLevel level;
    std::vector<std::string> notes;
};

inline constexpr int MAX_GRID_EXTENT = 128;  // unit blocks along one axis that the int8 half-unit grid holds

// A MagicaVoxel model: each voxel a 1 × 1 × 1 block standing on the ground (the model's z is up);
// voxels whose palette index is in `lethalPaletteIndices` become lethal blocks, the rest normal.
// Only the first model of a scene is imported.
Imported ImportVox(std::span<const uint8_t> bytes, const std::set<int>& lethalPaletteIndices);

// A picture laid flat: every opaque pixel becomes `pixelSize` × `pixelSize` coloured blocks whose
// colour index (1-based) is the nearest colour of `palette`; transparent pixels stay empty. The
// picture's top row lies farthest from the camera, upright on the first playthrough.
Imported ImportPng(std::span<const uint8_t> bytes, const std::vector<engine::Vec3>& palette, int pixelSize);

// The "bonus" list of a BlockPalettes.json; throws ImportError when it cannot be read.
std::vector<engine::Vec3> ReadBonusPalette(const std::filesystem::path& file);
// Index (1-based) of the palette colour nearest to `colour` (components 0..1).
int NearestPaletteIndex(engine::Vec3 colour, const std::vector<engine::Vec3>& palette);

}  // namespace blockfall::leveltools
