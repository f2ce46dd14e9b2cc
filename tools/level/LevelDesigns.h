#pragma once
// The shipped levels: hand-written sources where a slot has one, the built-in designs elsewhere.
// The designs are deterministic, so the same program always makes the same files.
#include <filesystem>
#include <string>
#include <vector>

#include "src/levels/LevelFormat.h"
#include "tools/level/LevelCompiler.h"

namespace blockfall::designs {

inline constexpr int COMMON_LEVEL_COUNT = 60;
inline constexpr int BONUS_LEVEL_COUNT = 10;
inline constexpr int CHALLENGE_LEVEL_COUNT = 15;

DecodedLevel CommonLevel(int number);
DecodedLevel BonusLevel(int number);
DecodedLevel ChallengeLevel(int number);

// One file of the shipped set.
struct ShippedFile {
    std::string address;  // relative to the streaming-assets folder
    leveltools::CompiledLevel level;
    std::string origin;  // the source file, or "design"
};

// Every shipped file, in order: hand-written sources are files named "NNNN-name.json" (or .vox,
// .png) in `sources`/common, /bonus and /challenge; voxels of palette index 2 are lethal, and a
// picture's pixel is 2 × 2 blocks. Throws std::runtime_error naming a bad source.
std::vector<ShippedFile> BuildShippedSet(const std::filesystem::path& sources);

}  // namespace blockfall::designs
