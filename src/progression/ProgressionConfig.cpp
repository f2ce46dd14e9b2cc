#include "src/progression/ProgressionConfig.h"

#include <algorithm>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

namespace blockfall {
namespace {

using nlohmann::json;

struct FieldError {
    std::string field;
    std::string reason;
};

template <class T>
void Read(const json& root, const char* field, T& out) {
    if (!root.contains(field)) return;
    try {
        out = root.at(field).get<T>();
    } catch (const json::exception& e) {
        throw FieldError{field, e.what()};
    }
}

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
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    json root;
    try {
        root = json::parse(in);
    } catch (const json::parse_error& e) {
        error = file.string() + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = file.string() + ": the top level must be an object";
        return std::nullopt;
    }
    ProgressionConfig config;
    try {
        Read(root, "commonLevelCount", config.commonLevelCount);
        Read(root, "bonusLevelCount", config.bonusLevelCount);
        Read(root, "uniqueLevels", config.uniqueLevels);
        Read(root, "minLevelsPerBonus", config.minLevelsPerBonus);
        Read(root, "maxLevelsPerBonus", config.maxLevelsPerBonus);
        Read(root, "rateOfferLevel", config.rateOfferLevel);
    } catch (const FieldError& e) {
        error = file.string() + ": field \"" + e.field + "\": " + e.reason;
        return std::nullopt;
    }
    if (std::string problem = config.Validate(); !problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return config;
}

}  // namespace blockfall
