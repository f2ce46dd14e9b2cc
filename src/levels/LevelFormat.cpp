/*
 * Turns the bytes of a level into a list of blocks and writes such a list back to bytes. Decoding
 * walks the data once from front to back, so the order of the reads is itself the layout, and each
 * encoder has to write its fields in exactly that order. Common levels pack grid-aligned blocks
 * into shared groups and rows and keep the rest as free blocks, while bonus levels hold only rows
 * of coloured unit blocks. Data or levels that don't fit the layout are refused with a
 * LevelFormatError rather than returned in part.
 */
#include "src/levels/LevelFormat.h"

#include <cmath>
#include <map>
#include <tuple>

namespace blockfall::LevelFormat {
namespace {

// A forward-only cursor over bytes it doesn't own, so the caller's buffer must outlive it. Each
// read goes through U8, which makes its bounds check cover the wider reads too.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data(data) {}
    uint8_t U8() {
        if (offset >= data.size())
            throw LevelFormatError("level data ends early at byte " + std::to_string(offset));
        return data[offset++];
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() {
        // Low byte first. Two statements fix the order of the reads, which a single expression
        // with two U8 calls would leave open. Bytes 0x84, 0x03 give 0x0384, or 900.
        const uint8_t low = U8();
        const uint8_t high = U8();
        return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }

private:
    std::span<const uint8_t> data;
    size_t offset = 0;
};

// The axis mode says which coordinate runs along a row and which two the row header fixes.
struct Axes {
    int first, second, running;
};

// Mode 1, for example, makes the row header give y and then z, with the blocks running along x.
Axes AxesFor(uint8_t mode) {
    switch (mode) {
        case 0: return {0, 1, 2};
        case 1: return {1, 2, 0};
        case 2: return {2, 0, 1};
        default: throw LevelFormatError("axis mode " + std::to_string(mode) + " is out of range (0..2)");
    }
}

class Writer {
public:
    // Keeps only the low eight bits, so callers check or mask the value first.
    void U8(int value) { bytes.push_back(static_cast<uint8_t>(value)); }
    void I16(int value) {
        // Going through uint16_t keeps the shift free of sign bits: -900 becomes 0xFC7C and is
        // written as 0x7C, 0xFC, which Reader::I16 turns back into -900.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    std::vector<uint8_t> bytes;
};

// Counts are stored in one byte. Without this check 256 would be written as 0, and a reader would
// take the entries that follow for later fields.
void CheckCount(size_t count, const char* what) {
    if (count > 255)
        throw LevelFormatError("too many " + std::string(what) + ": " + std::to_string(count) + " (at most 255)");
}

// Stores a whole scale of 1 to 4 as 0 to 3 so that it fits two bits; other scales give nullopt.
std::optional<int> ScaleBits(float scale) {
    const float rounded = std::round(scale);
    if (std::abs(scale - rounded) > 1e-4f || rounded < 1.0f || rounded > 4.0f) return std::nullopt;
    return static_cast<int>(rounded) - 1;
}

// Two bits each for x, y and z scale, then the type on top. Scale (1, 2, 3) with type value 1
// gives 0 + 4 + 32 + 64 = 100. ConvertByteToScale and ConvertByteToType undo this, so the bit
// positions must change together.
std::optional<uint8_t> ShapeByte(const LevelBlock& block) {
    auto x = ScaleBits(block.scale.x), y = ScaleBits(block.scale.y), z = ScaleBits(block.scale.z);
    if (!x || !y || !z) return std::nullopt;
    return static_cast<uint8_t>(*x | (*y << 2) | (*z << 4) | (static_cast<int>(block.type) << 6));
}

// Rounds to the nearest whole number, because a plain cast would store a product that lands just
// under one a full step too low.
int RoundToInt(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Gives the position in half units if it lies on that grid and fits a signed byte: 3.5 gives 7,
// while 3.3 gives nullopt. The limits -128 and 127 stand for -64 and 63.5 world units.
std::optional<int> HalfUnits(float value) {
    const float doubled = value * 2.0f;
    const float rounded = std::round(doubled);
    if (std::abs(doubled - rounded) > 1e-3f || rounded < -128.0f || rounded > 127.0f) return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> QuarterTurns(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -90 has to be lifted to 270 to count as 3 quarter
    // turns.
    if (wrapped < 0) wrapped += 360.0f;
    const float turns = std::round(wrapped / 90.0f);
    if (std::abs(wrapped - turns * 90.0f) > 1e-2f) return std::nullopt;
    // An angle just under a full circle, such as 359.995, rounds to 4 turns; the remainder brings
    // it back to 0, which fits the two bits it gets.
    return static_cast<int>(turns) % 4;
}

// Pads to four digits: 7 becomes "0007". Longer and negative numbers stay as they are.
std::string FormatLevelNumber(int levelNumber) {
    std::string digits = std::to_string(levelNumber);
    if (levelNumber >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

// Type 1 with number 12 gives "SerializedBonuses/SerializedBonus0012.lvl". The type indexes the
// prefix table, hence the range check before it.
std::optional<std::string> GetSerializedLevelAddress(int levelType, int levelNumber) {
    static const char* const PREFIXES[] = {"SerializedLevels/SerializedLevel", "SerializedBonuses/SerializedBonus",
                                           "SerializedChallenges/SerializedChallenge"};
    if (levelType < 0 || levelType > 2) return std::nullopt;
    return std::string(PREFIXES[levelType]) + FormatLevelNumber(levelNumber) + ".lvl";
}

float ConvertShortToFloat0_1(int16_t value) { return static_cast<float>(value) * 0.1f; }
float ConvertShortToFloat0_01(int16_t value) { return static_cast<float>(value) * 0.01f; }
float ConvertSByteToFloat0_5(int8_t value) { return static_cast<float>(value) * 0.5f; }

engine::Vec3 ConvertByteToScale(uint8_t shape) {
    return engine::Vec3(static_cast<float>((shape & 3) + 1), static_cast<float>(((shape >> 2) & 3) + 1),
                        static_cast<float>(((shape >> 4) & 3) + 1));
}

CubeType ConvertByteToType(uint8_t shape) { return static_cast<CubeType>((shape >> 6) & 3); }

// Two bits of quarter turns per axis, x lowest, so byte 4 means 90 degrees about y. The top two
// bits are ignored.
engine::Vec3 ConvertByteToRotation90(uint8_t rotation) {
    return engine::Vec3(static_cast<float>((rotation & 3) * 90), static_cast<float>(((rotation >> 2) & 3) * 90),
                        static_cast<float>(((rotation >> 4) & 3) * 90));
}

// Says "or more" because CheckRoom gives up at the first run that passes the limit, with later
// runs still uncounted.
std::string TooManyBlocks(size_t blocks) {
    return "too many blocks (" + std::to_string(blocks) + " or more); a level holds at most " +
           std::to_string(MAX_BLOCKS);
}

namespace {

// Called before a run of `count` more blocks is read, so an absurd level is refused before it is built.
void CheckRoom(const DecodedLevel& level, int count) {
    const size_t total = level.blocks.size() + static_cast<size_t>(count);
    if (total > MAX_BLOCKS) throw LevelFormatError(TooManyBlocks(total));
}

}  // namespace

// The bytes carry no mark of their layout, so the caller's type decides; every type but BONUS is
// read as a common level.
DecodedLevel Decode(std::span<const uint8_t> data, LevelType type) {
    return type == LevelType::BONUS ? DecodeBonus(data) : DecodeCommon(data);
}

// The smallest valid input is five bytes: the turn, the axis mode and two zero counts. Anything
// shorter throws from the reader.
DecodedLevel DecodeCommon(std::span<const uint8_t> data) {
    Reader in(data);
    DecodedLevel level;
    level.defaultYRotation = ConvertShortToFloat0_1(in.I16());
    const uint8_t axisMode = in.U8();
    const int groups = in.U8();
    for (int g = 0; g < groups; ++g) {
        const uint8_t shape = in.U8();
        const uint8_t rotation = in.U8();
        const engine::Vec3 scale = ConvertByteToScale(shape);
        const CubeType type = ConvertByteToType(shape);
        const engine::Vec3 euler = ConvertByteToRotation90(rotation);
        const int rows = in.U8();
        for (int r = 0; r < rows; ++r) {
            // Resolved per row, so a bad axis mode is only refused once there is a row to place.
            const Axes axes = AxesFor(axisMode);
            engine::Vec3 position(0.0f);
            position[axes.first] = ConvertSByteToFloat0_5(in.I8());
            position[axes.second] = ConvertSByteToFloat0_5(in.I8());
            const int count = in.U8();
            CheckRoom(level, count);
            for (int b = 0; b < count; ++b) {
                // Only the running coordinate changes within a row; the two from the header stay
                // in position for all its blocks.
                position[axes.running] = ConvertSByteToFloat0_5(in.I8());
                level.blocks.push_back(LevelBlock{position, euler, scale, type, false, 0});
            }
        }
    }
    const int freeGroups = in.U8();
    for (int g = 0; g < freeGroups; ++g) {
        const uint8_t shape = in.U8();
        const int count = in.U8();
        CheckRoom(level, count);
        for (int b = 0; b < count; ++b) {
            LevelBlock block;
            // Free blocks carry their own position in hundredths and angles in tenths of a degree,
            // and share only the shape byte. One statement per read keeps the coordinates in file
            // order.
            block.position.x = ConvertShortToFloat0_01(in.I16());
            block.position.y = ConvertShortToFloat0_01(in.I16());
            block.position.z = ConvertShortToFloat0_01(in.I16());
            block.euler.x = ConvertShortToFloat0_1(in.I16());
            block.euler.y = ConvertShortToFloat0_1(in.I16());
            block.euler.z = ConvertShortToFloat0_1(in.I16());
            block.scale = ConvertByteToScale(shape);
            block.type = ConvertByteToType(shape);
            level.blocks.push_back(block);
        }
    }
    return level;
}

// Rows sit directly under the header with no groups, shape or rotation, so each block gets unit
// scale, no turn and type BLOCK, and its position byte is followed by a colour byte.
DecodedLevel DecodeBonus(std::span<const uint8_t> data) {
    Reader in(data);
    DecodedLevel level;
    level.defaultYRotation = ConvertShortToFloat0_1(in.I16());
    const uint8_t axisMode = in.U8();
    const int rows = in.U8();
    for (int r = 0; r < rows; ++r) {
        const Axes axes = AxesFor(axisMode);
        engine::Vec3 position(0.0f);
        position[axes.first] = ConvertSByteToFloat0_5(in.I8());
        position[axes.second] = ConvertSByteToFloat0_5(in.I8());
        const int count = in.U8();
        CheckRoom(level, count);
        for (int b = 0; b < count; ++b) {
            position[axes.running] = ConvertSByteToFloat0_5(in.I8());
            const int color = in.U8();
            level.blocks.push_back(LevelBlock{position, engine::Vec3(0.0f), engine::Vec3(1.0f), CubeType::BLOCK, true, color});
        }
    }
    return level;
}

std::vector<uint8_t> EncodeCommon(const DecodedLevel& level) {
    // Grid blocks, grouped by shape and rotation, rows along z (axis mode 0) keyed by (x, y).
    using RowKey = std::pair<int, int>;
    // The maps sort groups and rows by key, so blocks can come back from DecodeCommon in another
    // order than they had in the level. Within a row the input order is kept.
    std::map<std::pair<uint8_t, uint8_t>, std::map<RowKey, std::vector<int>>> grid;
    std::vector<std::pair<uint8_t, std::vector<const LevelBlock*>>> freeGroups;
    std::map<uint8_t, size_t> freeIndex;
    for (const LevelBlock& block : level.blocks) {
        const std::optional<uint8_t> shape = ShapeByte(block);
        if (!shape) throw LevelFormatError("a block's scale must be whole units from 1 to 4 on every axis");
        auto x = HalfUnits(block.position.x), y = HalfUnits(block.position.y), z = HalfUnits(block.position.z);
        auto rx = QuarterTurns(block.euler.x), ry = QuarterTurns(block.euler.y), rz = QuarterTurns(block.euler.z);
        // One coordinate or angle off the grid is enough to send the whole block to the free
        // groups.
        if (x && y && z && rx && ry && rz) {
            const auto rotation = static_cast<uint8_t>(*rx | (*ry << 2) | (*rz << 4));
            grid[{*shape, rotation}][{*x, *y}].push_back(*z);
            continue;
        }
        // freeIndex maps a shape to its place in freeGroups, which keeps the groups in order of
        // first appearance. The groups hold pointers into level.blocks, valid because the level
        // isn't changed here.
        auto [it, added] = freeIndex.try_emplace(*shape, freeGroups.size());
        if (added) freeGroups.push_back({*shape, {}});
        freeGroups[it->second].second.push_back(&block);
    }
    Writer out;
    out.I16(RoundToInt(level.defaultYRotation * 10.0f));
    out.U8(0);  // axis mode 0: rows run along z
    CheckCount(grid.size(), "grid groups");
    out.U8(static_cast<int>(grid.size()));
    for (const auto& [key, rows] : grid) {
        out.U8(key.first);
        out.U8(key.second);
        CheckCount(rows.size(), "rows in a group");
        out.U8(static_cast<int>(rows.size()));
        for (const auto& [header, zs] : rows) {
            // Masking keeps the two's complement byte: -3 is written as 253, and Reader::I8 reads
            // it as -3 again.
            out.U8(header.first & 0xFF);
            out.U8(header.second & 0xFF);
            CheckCount(zs.size(), "blocks in a row");
            out.U8(static_cast<int>(zs.size()));
            for (int z : zs) out.U8(z & 0xFF);
        }
    }
    CheckCount(freeGroups.size(), "free groups");
    out.U8(static_cast<int>(freeGroups.size()));
    for (const auto& [shape, blocks] : freeGroups) {
        out.U8(shape);
        CheckCount(blocks.size(), "blocks in a free group");
        out.U8(static_cast<int>(blocks.size()));
        for (const LevelBlock* block : blocks) {
            for (float v : {block->position.x, block->position.y, block->position.z}) {
                const int hundredths = RoundToInt(v * 100.0f);
                if (hundredths < -32768 || hundredths > 32767) throw LevelFormatError("a free block lies too far out");
                out.I16(hundredths);
            }
            // fmod brings the angle within one turn and keeps its sign, so the tenths stay within
            // 3600 either way and fit 16 bits: -450 becomes -90 and is stored as -900.
            for (float v : {block->euler.x, block->euler.y, block->euler.z}) out.I16(RoundToInt(std::fmod(v, 360.0f) * 10.0f));
        }
    }
    return out.bytes;
}

// Unlike EncodeCommon there is no free form to fall back on, so an off-grid block is an error.
// Scale, rotation and type are not written, and DecodeBonus fills in its fixed values for them.
std::vector<uint8_t> EncodeBonus(const DecodedLevel& level) {
    using RowKey = std::pair<int, int>;
    std::map<RowKey, std::vector<std::pair<int, int>>> rows;
    for (const LevelBlock& block : level.blocks) {
        auto x = HalfUnits(block.position.x), y = HalfUnits(block.position.y), z = HalfUnits(block.position.z);
        if (!x || !y || !z) throw LevelFormatError("bonus blocks must sit on the half-unit grid within -64..63.5");
        if (block.colorIndex < 0 || block.colorIndex > 255) throw LevelFormatError("a colour index must be 0..255");
        // The colour travels with its z, so the pair stays together when blocks are regrouped into
        // rows.
        rows[{*x, *y}].push_back({*z, block.colorIndex});
    }
    Writer out;
    out.I16(RoundToInt(level.defaultYRotation * 10.0f));
    out.U8(0);
    CheckCount(rows.size(), "rows");
    out.U8(static_cast<int>(rows.size()));
    for (const auto& [header, blocks] : rows) {
        out.U8(header.first & 0xFF);
        out.U8(header.second & 0xFF);
        CheckCount(blocks.size(), "blocks in a row");
        out.U8(static_cast<int>(blocks.size()));
        for (const auto& [z, color] : blocks) {
            out.U8(z & 0xFF);
            out.U8(color);
        }
    }
    return out.bytes;
}

}  // namespace blockfall::LevelFormat
