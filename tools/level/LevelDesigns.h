#pragma once
// The shipped levels, made by a deterministic generator: the same program always writes the same files.
#include <filesystem>
#include <string>
#include <vector>

#include "src/levels/LevelFormat.h"

namespace blockfall::designs {

inline constexpr int COMMON_LEVEL_COUNT = 60;
inline constexpr int BONUS_LEVEL_COUNT = 10;
inline constexpr int CHALLENGE_LEVEL_COUNT = 15;

DecodedLevel CommonLevel(int number);
DecodedLevel BonusLevel(int number);
DecodedLevel ChallengeLevel(int number);

// Writes every level file under `streamingAssets`; returns the number of files written.
int WriteAll(const std::filesystem::path& streamingAssets, std::string& error);

}  // namespace blockfall::designs
