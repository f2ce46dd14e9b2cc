/*
 * Turns the JSON configuration file into a checked ProgressionConfig. Load first reads the fields,
 * most of them with bounds of their own, then has Validate test the rules that tie fields
 * together. Either step failing yields no configuration, only an error text that starts from the
 * file, so callers never get a half-read one.
 */
#include "src/progression/ProgressionConfig.h"

#include <algorithm>
#include <set>

#include "engine/files/ConfigFile.h"

namespace blockfall {
namespace {

using nlohmann::json;

using engine::ConfigFile::FieldError;
using engine::ConfigFile::Read;
using engine::ConfigFile::ReadInRange;

// Bounds far above any real game that keep the progression's arithmetic and loops small.
constexpr int MAX_LEVEL_FILES = 100000;
constexpr int MAX_LEVELS_PER_BONUS = 1000;

}  // namespace

int ProgressionConfig::RepeatableLevelCount() const {
    // The set drops repeated entries, so a level listed twice is left out once. With 5 common
    // levels and uniqueLevels 1, 1, 3, levels 2, 4 and 5 remain and the result is 3, where
    // subtracting the list's length would give 2.
    const std::set<int> unique(uniqueLevels.begin(), uniqueLevels.end());
    int count = 0;
    for (int level = 1; level <= commonLevelCount; ++level)
        if (!unique.contains(level)) ++count;
    return count;
}

std::string ProgressionConfig::Validate() const {
    if (commonLevelCount < 1) return "field \"commonLevelCount\": at least one common level must ship";
    if (bonusLevelCount < 0) return "field \"bonusLevelCount\": must not be negative";
    for (int level : uniqueLevels)
        if (level < 1 || level > commonLevelCount)
            return "field \"uniqueLevels\": " + std::to_string(level) + " is not a common level (1 to " +
                   std::to_string(commonLevelCount) + ")";
    // Listing every common level as unique would leave nothing to replay after the first pass.
    if (RepeatableLevelCount() < 1) return "field \"uniqueLevels\": at least one common level must be repeatable";
    if (minLevelsPerBonus < 0) return "field \"minLevelsPerBonus\": must not be negative";
    if (maxLevelsPerBonus < minLevelsPerBonus) return "field \"maxLevelsPerBonus\": must be at least minLevelsPerBonus";
    return {};
}

std::optional<ProgressionConfig> ProgressionConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    ProgressionConfig config;
    try {
        ReadInRange(root, "commonLevelCount", config.commonLevelCount, 1, MAX_LEVEL_FILES);
        ReadInRange(root, "bonusLevelCount", config.bonusLevelCount, 0, MAX_LEVEL_FILES);
        Read(root, "uniqueLevels", config.uniqueLevels);
        ReadInRange(root, "minLevelsPerBonus", config.minLevelsPerBonus, 0, MAX_LEVELS_PER_BONUS);
        ReadInRange(root, "maxLevelsPerBonus", config.maxLevelsPerBonus, 0, MAX_LEVELS_PER_BONUS);
        ReadInRange(root, "rateOfferLevel", config.rateOfferLevel, 1, MAX_LEVEL_FILES);
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    // Catches what single bounds cannot, such as a minimum spacing of 5 with a maximum of 3.
    if (std::string problem = config.Validate(); !problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return config;
}

}  // namespace blockfall
