#include "src/progression/ProgressionConfig.h"

#include <algorithm>
#include <set>

#include "engine/files/ConfigFile.h"

namespace blockfall {
namespace {

using nlohmann::json;

using engine::ConfigFile::FieldError;
using engine::ConfigFile::Read;

}  // namespace

int ProgressionConfig::RepeatableLevelCount() const {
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
        Read(root, "commonLevelCount", config.commonLevelCount);
        Read(root, "bonusLevelCount", config.bonusLevelCount);
        Read(root, "uniqueLevels", config.uniqueLevels);
        Read(root, "minLevelsPerBonus", config.minLevelsPerBonus);
        Read(root, "maxLevelsPerBonus", config.maxLevelsPerBonus);
        Read(root, "rateOfferLevel", config.rateOfferLevel);
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    if (std::string problem = config.Validate(); !problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return config;
}

}  // namespace blockfall
