#pragma once
// Level bytes as the two layouts lay them out (groups, rows, free groups), so a source is written
// exactly as authored; plus grouping of loose blocks into that shape and a summary of what a level holds.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "src/levels/LevelFormat.h"

namespace blockfall::leveltools {

// One row of a grid group: the two fixed coordinates of the axis mode and the running ones, in half units.
struct GridRow {
    int first = 0;
    int second = 0;
    std::vector<int> running;
};

struct GridGroup {
    uint8_t shape = 0;     // scale bits and block type, as in the file
    uint8_t rotation = 0;  // quarter turns per axis, as in the file
    std::vector<GridRow> rows;
};

// A free block in the file's units: hundredths of a unit and tenths of a degree.
struct FreeBlock {
    std::array<int, 3> position{};
    std::array<int, 3> euler{};
};

struct FreeGroup {
    uint8_t shape = 0;
    std::vector<FreeBlock> blocks;
};

struct CommonLayout {
    int defaultYRotation = 0;  // tenths of a degree
    int axisMode = 0;
    std::vector<GridGroup> gridGroups;
    std::vector<FreeGroup> freeGroups;
};

struct BonusRow {
    int first = 0;
    int second = 0;
    std::vector<std::pair<int, int>> blocks;  // running coordinate (half units), colour index
};

struct BonusLayout {
    int defaultYRotation = 0;  // tenths of a degree
    int axisMode = 0;
    std::vector<BonusRow> rows;
};

// Level bytes of a layout, written as they stand; throws LevelFormatError when a count exceeds 255 or
// a value does not fit its field.
std::vector<uint8_t> Encode(const CommonLayout& layout);
std::vector<uint8_t> Encode(const BonusLayout& layout);

// Grid blocks (whole-unit scales, half-unit positions, quarter turns) grouped by shape and rotation
// into rows along the axis that gives the smallest file, with groups and rows split at 255; other
// blocks go to free groups. Throws LevelFormatError when even that exceeds the format's counts.
CommonLayout GroupCommon(const DecodedLevel& level);
BonusLayout GroupBonus(const DecodedLevel& level);

// What a level holds: blocks by type, colour use, and the box around the blocks' extents.
struct LevelSummary {
    std::array<int, 4> byType{};  // indexed by CubeType
    int blocks = 0;
    int colored = 0;
    engine::Vec3 min{0.0f};
    engine::Vec3 max{0.0f};
    nlohmann::ordered_json ToJson() const;
};
LevelSummary Summarise(const DecodedLevel& level);

const char* TypeName(CubeType type);
std::optional<CubeType> TypeFromName(const std::string& name);

}  // namespace blockfall::leveltools
