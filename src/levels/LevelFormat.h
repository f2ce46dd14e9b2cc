#pragma once
// The two layouts of level bytes (common/challenge and bonus) as plain records, both ways.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/gameplay/CubeType.h"
#include "src/progression/LevelType.h"

namespace blockfall {

struct LevelFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One block as a level file describes it.
struct LevelBlock {
    engine::Vec3 position{0.0f};
    engine::Vec3 euler{0.0f};  // degrees
    engine::Vec3 scale{1.0f};
    CubeType type = CubeType::BLOCK;
    bool colored = false;
    int colorIndex = 0;
};

struct DecodedLevel {
    float defaultYRotation = 0.0f;  // degrees
    std::vector<LevelBlock> blocks;  // in file order
};

namespace LevelFormat {

// The most blocks a level may hold; far above the largest shipped level (a few hundred), low enough
// that the game builds and plays it without a stall. The decoders, the level compiler and level
// construction refuse more.
inline constexpr size_t MAX_BLOCKS = 20000;
// The reason a level of `blocks` blocks (or more) is refused.
std::string TooManyBlocks(size_t blocks);

// "SerializedLevels/SerializedLevel0007.lvl" and so on; nullopt for a type outside 0..2.
std::optional<std::string> GetSerializedLevelAddress(int levelType, int levelNumber);
std::string FormatLevelNumber(int levelNumber);  // at least four digits, zero-padded

float ConvertShortToFloat0_1(int16_t value);
float ConvertShortToFloat0_01(int16_t value);
float ConvertSByteToFloat0_5(int8_t value);
engine::Vec3 ConvertByteToScale(uint8_t shape);
CubeType ConvertByteToType(uint8_t shape);
engine::Vec3 ConvertByteToRotation90(uint8_t rotation);

// A coordinate as a count of half units on the grid (-128..127), or nullopt when it is off the grid.
std::optional<int> HalfUnits(float value);
// An angle as quarter turns 0..3, or nullopt when it is not a multiple of 90 degrees.
std::optional<int> QuarterTurns(float degrees);

// Decodes level bytes of the given layout; throws LevelFormatError for data that ends early, an
// axis mode outside 0..2 or more than MAX_BLOCKS blocks.
DecodedLevel Decode(std::span<const uint8_t> data, LevelType type);
DecodedLevel DecodeCommon(std::span<const uint8_t> data);
DecodedLevel DecodeBonus(std::span<const uint8_t> data);

// Encoding, for the level compiler. Grid blocks share a group when they share shape and rotation
// and sit on the half-unit grid with quarter-turn rotations; everything else becomes a free block.
// Throws LevelFormatError when the level exceeds the format's counts (255 per group, row or block list).
std::vector<uint8_t> EncodeCommon(const DecodedLevel& level);
std::vector<uint8_t> EncodeBonus(const DecodedLevel& level);

}  // namespace LevelFormat
}  // namespace blockfall
