#pragma once
// The level progression's configuration asset (assets/config/ProgressionConfig.json): how many
// level files ship, which common levels are never replayed, and the bonus-level spacing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct ProgressionConfig {
    static constexpr const char* FILE_NAME = "ProgressionConfig.json";

    int commonLevelCount = 1;         // shipped common level files, numbered 1 to this count
    int bonusLevelCount = 0;          // shipped bonus level files; 0 disables bonus levels
    std::vector<int> uniqueLevels;    // common levels played on the first pass only, never replayed
    int minLevelsPerBonus = 3;        // common levels won between two bonus levels, both bounds included
    int maxLevelsPerBonus = 5;
    int rateOfferLevel = 4;           // first common level at which the rating offer may appear

    // Common levels that take part in replays.
    int RepeatableLevelCount() const;
    // Reads and checks a configuration file; on any error returns nullopt with `error` naming the
    // file and the field.
    static std::optional<ProgressionConfig> Load(const std::filesystem::path& file, std::string& error);
    // The reason this configuration cannot drive the progression, or empty when it can.
    std::string Validate() const;
};

}  // namespace blockfall
