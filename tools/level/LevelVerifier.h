#pragma once
// Plays level files headless with the built-in player, each from a fresh state, to prove them winnable;
// and takes a picture of a level as the player first sees it.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "src/progression/LevelType.h"

namespace blockfall::leveltools {

// One level to play: a slot of the shipped set, or a file played in that slot's place.
struct VerifyTarget {
    std::string label;  // printed as "file"
    LevelType type = LevelType::COMMON;
    int number = 1;                             // 1-based level number (challenges too)
    std::optional<std::filesystem::path> file;  // replaces the shipped file of the slot
};

struct VerifyOptions {
    std::filesystem::path assets;  // the game's assets folder (configuration, shipped levels)
    uint32_t seed = 1;             // the shared random generator's seed: gems and colours
    int jobs = 1;                  // levels played at once, each in its own process
    bool progress = false;         // a progress bar on standard error
};

// The slot a file's name gives ("SerializedBonus0007.lvl" is bonus 7); `fallback` type and slot 1 otherwise.
VerifyTarget TargetForFile(const std::filesystem::path& file, std::optional<LevelType> type);
// Every shipped level: common, then bonus, then challenge, by the counts of ProgressionConfig.json.
std::vector<VerifyTarget> ShippedTargets(const std::filesystem::path& assets, std::string& error);

// Plays one level; the JSON line has file, type, number, result, frames, blocks, gems, key and a reason unless won.
nlohmann::ordered_json VerifyLevel(const VerifyTarget& target, const VerifyOptions& options);
// Plays every target, printing one line each in order; 0 when all were won, 1 otherwise.
int VerifyAll(const std::vector<VerifyTarget>& targets, const VerifyOptions& options, std::ostream& out);

// Builds the level, lets `frames` frames pass and writes a PNG of the screen; false and `error` on failure.
bool ScreenshotLevel(const VerifyTarget& target, const VerifyOptions& options, const std::filesystem::path& png,
                     int frames, std::string& error);

}  // namespace blockfall::leveltools
