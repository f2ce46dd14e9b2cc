/*
 * Turns level data into the bytes of a level file and sums up what a level holds. The grouping
 * functions sort a decoded level's blocks into rows under each of the three axis modes, keep the
 * cheapest result and split what would overflow a one-byte count. Encode then writes such a
 * layout, grouped here or parsed from a source, field by field through a Writer that throws
 * LevelFormatError when a value does not fit. The summary works straight from the decoded level
 * and needs neither step. Nothing is remembered between calls.
 */
#include "tools/level/LevelLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <tuple>

namespace blockfall::leveltools {
namespace {

// Typed size_t so std::min can take it beside a container's size(). It is also the chunk length
// for splitting rows and groups.
constexpr size_t MAX_COUNT = 255;  // every count in the file is one unsigned byte

// Collects the output. Each method checks the range before it narrows the value, so a number too
// large for its field throws instead of wrapping into a different valid one.
class Writer {
public:
    void U8(size_t value, const char* what) {
        if (value > MAX_COUNT)
            throw LevelFormatError("too many " + std::string(what) + ": " + std::to_string(value) + " (at most 255)");
        bytes.push_back(static_cast<uint8_t>(value));
    }
    // Takes half units but reports world units: a value of 128 is reported as 64, just past the
    // 63.5 that 127 stands for.
    void I8(int value, const char* what) {
        if (value < -128 || value > 127)
            throw LevelFormatError(std::string(what) + " " + std::to_string(value * 0.5) + " lies outside -64..63.5");
        bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(value)));
    }
    void I16(int value, const char* what) {
        if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
            throw LevelFormatError(std::string(what) + " does not fit 16 bits: " + std::to_string(value));
        // Going through the unsigned type makes the split into bytes plain: -2 becomes 0xFFFE and
        // is written low byte first, as FE FF.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    std::vector<uint8_t> bytes;
};

// Encode calls this before it casts the mode to size_t; U8 alone would let 3 to 255 through.
void CheckAxisMode(int mode) {
    if (mode < 0 || mode > 2) throw LevelFormatError("axis mode " + std::to_string(mode) + " is out of range (0..2)");
}

using LevelFormat::HalfUnits;
using LevelFormat::QuarterTurns;

// Packs scale and type into one byte: two bits per axis hold the scale minus 1, x lowest, and the
// type takes the top two bits. Scale (2, 1, 4) with a type of value 1 gives 1 + 0 + 48 + 64 = 113.
uint8_t ShapeByte(const LevelBlock& block) {
    int bits[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float scale = block.scale[axis];
        const float rounded = std::round(scale);
        // The tolerance absorbs float noise, so 2.00005 counts as 2, while 2.5 throws. Two bits
        // can hold only 0 to 3, hence the limit of 4.
        if (std::abs(scale - rounded) > 1e-4f || rounded < 1.0f || rounded > 4.0f)
            throw LevelFormatError("a block's scale must be whole units from 1 to 4 on every axis");
        bits[axis] = static_cast<int>(rounded) - 1;
    }
    return static_cast<uint8_t>(bits[0] | (bits[1] << 2) | (bits[2] << 4) | (static_cast<int>(block.type) << 6));
}

// Which coordinates a row header fixes and which one runs, per axis mode (as the reader has it).
constexpr int AXES[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};

using Cell = std::array<int, 3>;  // half units x, y, z

// Rows of one group along one axis mode, each split at 255 blocks, then the groups split at 255 rows.
template <class Entry, class MakeRow>
void SplitIntoRows(const std::map<std::pair<int, int>, std::vector<Entry>>& keyed, MakeRow makeRow) {
    // The map's order makes the output repeatable: rows come by first coordinate, then second. 600
    // entries under one header become calls with 255, 255 and 90. The spans point into the map, so
    // makeRow has to copy what it keeps.
    for (const auto& [header, entries] : keyed)
        for (size_t start = 0; start < entries.size(); start += MAX_COUNT)
            makeRow(header, std::span(entries).subspan(start, std::min(MAX_COUNT, entries.size() - start)));
}

// Takes cells that share one shape and rotation. In mode 1 the cell (2, 4, 6) goes under header
// (4, 6) with running value 2. Blocks in the same cell are kept as repeated values, not merged.
std::vector<GridGroup> GroupCells(uint8_t shape, uint8_t rotation, const std::vector<Cell>& cells, int mode) {
    const int* axes = AXES[mode];
    std::map<std::pair<int, int>, std::vector<int>> keyed;
    for (const Cell& cell : cells) keyed[{cell[axes[0]], cell[axes[1]]}].push_back(cell[axes[2]]);
    for (auto& [header, running] : keyed) std::sort(running.begin(), running.end());
    std::vector<GridRow> rows;
    SplitIntoRows(keyed, [&](std::pair<int, int> header, std::span<const int> running) {
        rows.push_back(GridRow{header.first, header.second, {running.begin(), running.end()}});
    });
    std::vector<GridGroup> groups;
    // A group past 255 rows continues in a further group with the same shape and rotation.
    for (size_t start = 0; start < rows.size(); start += MAX_COUNT) {
        GridGroup group{shape, rotation, {}};
        const size_t end = std::min(rows.size(), start + MAX_COUNT);
        group.rows.assign(rows.begin() + static_cast<long>(start), rows.begin() + static_cast<long>(end));
        groups.push_back(std::move(group));
    }
    return groups;
}

// Mirrors what Encode writes for grid groups: three bytes per group (shape, rotation, row count),
// three per row (two coordinates, block count) and one per block. One group with two rows of four
// blocks takes 3 + 2 * 7 = 17. The rest of the file is the same size in every mode, so it is left
// out. A change to Encode's grid fields must be repeated here.
size_t EncodedSize(const std::vector<GridGroup>& groups) {
    size_t size = 0;
    for (const GridGroup& group : groups) {
        size += 3;
        for (const GridRow& row : group.rows) size += 3 + row.running.size();
    }
    return size;
}

}  // namespace

// The order of these calls is the file format, with each count ahead of the items it counts.
// Groups and rows are written in the order given, without sorting or merging.
std::vector<uint8_t> Encode(const CommonLayout& layout) {
    CheckAxisMode(layout.axisMode);
    Writer out;
    out.I16(layout.defaultYRotation, "the default rotation");
    out.U8(static_cast<size_t>(layout.axisMode), "axis mode");
    out.U8(layout.gridGroups.size(), "grid groups");
    for (const GridGroup& group : layout.gridGroups) {
        out.U8(group.shape, "shape");
        out.U8(group.rotation, "rotation");
        out.U8(group.rows.size(), "rows in a grid group");
        for (const GridRow& row : group.rows) {
            out.I8(row.first, "a row coordinate");
            out.I8(row.second, "a row coordinate");
            out.U8(row.running.size(), "blocks in a row");
            for (int value : row.running) out.I8(value, "a block coordinate");
        }
    }
    // Written even when there are no free groups, as a zero byte.
    out.U8(layout.freeGroups.size(), "free groups");
    for (const FreeGroup& group : layout.freeGroups) {
        out.U8(group.shape, "shape");
        out.U8(group.blocks.size(), "blocks in a free group");
        for (const FreeBlock& block : group.blocks) {
            // Six 16-bit values make twelve bytes per free block, against a single byte for a
            // block in a grid row.
            for (int v : block.position) out.I16(v, "a free block's position (hundredths)");
            for (int v : block.euler) out.I16(v, "a free block's angle (tenths of a degree)");
        }
    }
    return out.bytes;
}

// A bonus file has no shape or rotation bytes and no free groups; each block is a coordinate byte
// followed by a colour byte.
std::vector<uint8_t> Encode(const BonusLayout& layout) {
    CheckAxisMode(layout.axisMode);
    Writer out;
    out.I16(layout.defaultYRotation, "the default rotation");
    out.U8(static_cast<size_t>(layout.axisMode), "axis mode");
    out.U8(layout.rows.size(), "rows");
    for (const BonusRow& row : layout.rows) {
        out.I8(row.first, "a row coordinate");
        out.I8(row.second, "a row coordinate");
        out.U8(row.blocks.size(), "blocks in a row");
        for (const auto& [running, colour] : row.blocks) {
            out.I8(running, "a block coordinate");
            if (colour < 0 || colour > 255)
                throw LevelFormatError("colour index " + std::to_string(colour) + " is not 0..255");
            out.bytes.push_back(static_cast<uint8_t>(colour));
        }
    }
    return out.bytes;
}

// Blocks that fit the grid are keyed by shape and rotation, the others by shape alone. The axis
// mode is then chosen from the grid blocks only, as free blocks do not depend on it.
CommonLayout GroupCommon(const DecodedLevel& level) {
    std::map<std::pair<uint8_t, uint8_t>, std::vector<Cell>> grid;
    std::map<uint8_t, std::vector<FreeBlock>> loose;
    for (const LevelBlock& block : level.blocks) {
        // Runs before the grid test, so a scale that is not whole is refused for free blocks too.
        const uint8_t shape = ShapeByte(block);
        auto x = HalfUnits(block.position.x), y = HalfUnits(block.position.y), z = HalfUnits(block.position.z);
        auto rx = QuarterTurns(block.euler.x), ry = QuarterTurns(block.euler.y), rz = QuarterTurns(block.euler.z);
        // One coordinate or angle off its grid is enough to make the whole block a free one.
        if (x && y && z && rx && ry && rz) {
            // Quarter turns of 1, 0 and 3 about x, y and z give the byte 1 + 0 + 48 = 49.
            grid[{shape, static_cast<uint8_t>(*rx | (*ry << 2) | (*rz << 4))}].push_back({*x, *y, *z});
            continue;
        }
        FreeBlock free;
        for (int axis = 0; axis < 3; ++axis) {
            free.position[static_cast<size_t>(axis)] = static_cast<int>(std::lround(block.position[axis] * 100.0f));
            // fmod keeps the sign, so 725 degrees becomes 50 tenths and -725 becomes -50. The
            // result stays within 3600 either way and fits 16 bits. Positions get no such
            // reduction; Encode throws if one is too large.
            free.euler[static_cast<size_t>(axis)] =
                static_cast<int>(std::lround(std::fmod(block.euler[axis], 360.0f) * 10.0f));
        }
        loose[shape].push_back(free);
    }
    CommonLayout best;
    size_t bestSize = std::numeric_limits<size_t>::max();
    for (int mode = 0; mode < 3; ++mode) {
        CommonLayout layout;
        layout.axisMode = mode;
        for (const auto& [key, cells] : grid)
            for (GridGroup& group : GroupCells(key.first, key.second, cells, mode))
                layout.gridGroups.push_back(std::move(group));
        const size_t size = EncodedSize(layout.gridGroups);
        // Strictly smaller, so a tie goes to the lowest mode, and a level without grid blocks ends
        // up with mode 0.
        if (size < bestSize) {
            bestSize = size;
            best = std::move(layout);
        }
    }
    // Set after the loop, since each better layout replaces the whole of best.
    best.defaultYRotation = static_cast<int>(std::lround(level.defaultYRotation * 10.0f));
    for (const auto& [shape, blocks] : loose)
        for (size_t start = 0; start < blocks.size(); start += MAX_COUNT) {
            const size_t end = std::min(blocks.size(), start + MAX_COUNT);
            best.freeGroups.push_back(
                FreeGroup{shape, {blocks.begin() + static_cast<long>(start), blocks.begin() + static_cast<long>(end)}});
        }
    // Rows and blocks have been split to fit, which leaves the number of groups as the count that
    // can still overflow.
    if (best.gridGroups.size() > MAX_COUNT)
        throw LevelFormatError("too many grid groups: " + std::to_string(best.gridGroups.size()) + " (at most 255)");
    if (best.freeGroups.size() > MAX_COUNT)
        throw LevelFormatError("too many free groups: " + std::to_string(best.freeGroups.size()) + " (at most 255)");
    return best;
}

// Takes only position and colour index from each block. There are no free groups to fall back on,
// so a block off the half-unit grid throws.
BonusLayout GroupBonus(const DecodedLevel& level) {
    std::vector<std::pair<Cell, int>> cells;
    for (const LevelBlock& block : level.blocks) {
        auto x = HalfUnits(block.position.x), y = HalfUnits(block.position.y), z = HalfUnits(block.position.z);
        if (!x || !y || !z) throw LevelFormatError("bonus blocks must sit on the half-unit grid within -64..63.5");
        cells.push_back({{*x, *y, *z}, block.colorIndex});
    }
    BonusLayout best;
    size_t bestRows = std::numeric_limits<size_t>::max();
    for (int mode = 0; mode < 3; ++mode) {
        const int* axes = AXES[mode];
        std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> keyed;
        for (const auto& [cell, colour] : cells)
            keyed[{cell[axes[0]], cell[axes[1]]}].push_back({cell[axes[2]], colour});
        BonusLayout layout;
        layout.axisMode = mode;
        // A stable sort by coordinate alone keeps blocks in the same cell in their level order,
        // whatever their colours.
        for (auto& [header, blocks] : keyed)
            std::stable_sort(blocks.begin(), blocks.end(), [](auto a, auto b) { return a.first < b.first; });
        SplitIntoRows(keyed, [&](std::pair<int, int> header, std::span<const std::pair<int, int>> blocks) {
            layout.rows.push_back(BonusRow{header.first, header.second, {blocks.begin(), blocks.end()}});
        });
        // Blocks cost two bytes each in every mode and a row header three, so the fewest rows also
        // means the fewest bytes.
        if (layout.rows.size() < bestRows) {
            bestRows = layout.rows.size();
            best = std::move(layout);
        }
    }
    best.defaultYRotation = static_cast<int>(std::lround(level.defaultYRotation * 10.0f));
    // Rows cannot be spread over several groups here, so 255 is the limit for the whole level.
    if (best.rows.size() > MAX_COUNT)
        throw LevelFormatError("too many rows: " + std::to_string(best.rows.size()) + " (at most 255)");
    return best;
}

// The ordered JSON type keeps keys in the order they are added. All four types are listed even at
// zero, but "colored" appears only when some block is coloured.
nlohmann::ordered_json LevelSummary::ToJson() const {
    nlohmann::ordered_json types = nlohmann::ordered_json::object();
    for (int t = 0; t < 4; ++t) types[TypeName(static_cast<CubeType>(t))] = byType[static_cast<size_t>(t)];
    nlohmann::ordered_json out;
    out["blocks"] = blocks;
    out["byType"] = types;
    if (colored > 0) out["colored"] = colored;
    // Thousandths are plenty for a report and keep turned blocks' float noise out of it.
    auto rounded = [](engine::Vec3 v) {
        return nlohmann::ordered_json::array({std::round(v.x * 1000.0f) / 1000.0f, std::round(v.y * 1000.0f) / 1000.0f,
                                              std::round(v.z * 1000.0f) / 1000.0f});
    };
    out["bounds"] = {{"min", rounded(min)}, {"max", rounded(max)}};
    return out;
}

// An empty level leaves the bounds at their zero defaults.
LevelSummary Summarise(const DecodedLevel& level) {
    LevelSummary summary;
    bool first = true;
    for (const LevelBlock& block : level.blocks) {
        ++summary.blocks;
        // The mask keeps the index inside the four-element array whatever value the type holds.
        ++summary.byType[static_cast<size_t>(block.type) & 3];
        if (block.colored) ++summary.colored;
        // The extent of a turned box along each axis: |R| times its half size.
        const glm::mat3 turn = glm::mat3_cast(engine::QuatFromEuler(block.euler));
        // glm indexes a matrix by column first. A box scaled (2, 1, 1) and turned 45 degrees about
        // y reaches 0.707 * 1 + 0.707 * 0.5, about 1.06, along x.
        engine::Vec3 half(0.0f);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) half[row] += std::abs(turn[column][row]) * block.scale[column] * 0.5f;
        const engine::Vec3 low = block.position - half, high = block.position + half;
        // The first block replaces the zero defaults; taking the minimum with them would stretch
        // the box to the origin.
        summary.min = first ? low : glm::min(summary.min, low);
        summary.max = first ? high : glm::max(summary.max, high);
        first = false;
    }
    return summary;
}

// The return after the switch covers a value outside the enumerators.
const char* TypeName(CubeType type) {
    switch (type) {
        case CubeType::BLOCK:
            return "BLOCK";
        case CubeType::LETHAL:
            return "LETHAL";
        case CubeType::GEM:
            return "GEM";
        case CubeType::KEY:
            return "KEY";
    }
    return "BLOCK";
}

// Compares against TypeName, so the spellings live in one place. The match is exact: "gem" gives
// nullopt.
std::optional<CubeType> TypeFromName(const std::string& name) {
    for (CubeType type : {CubeType::BLOCK, CubeType::LETHAL, CubeType::GEM, CubeType::KEY})
        if (name == TypeName(type)) return type;
    return std::nullopt;
}

}  // namespace blockfall::leveltools
