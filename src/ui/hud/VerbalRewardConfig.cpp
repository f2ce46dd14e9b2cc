/*
 * Reads the verbal rewards from JSON on top of the built-in defaults, so a section or tier left
 * out of the file keeps its default. The Read functions check each value and throw a FieldError on
 * the first bad one; Load turns that into a message and gives up the whole file. LoadShipped logs
 * the message and falls back to Defaults, so its caller always gets a configuration.
 */
#include "src/ui/hud/VerbalRewardConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"
#include "src/levels/LevelFormat.h"

namespace blockfall {
namespace {

using engine::ConfigFile::FieldError;
using nlohmann::json;

// In tier order: entry i is the key for config.texts[i], which holds tier i + 1.
constexpr const char* TIER_FIELDS[VerbalRewardConfig::TIER_COUNT] = {"tier1", "tier2", "tier3"};

// A quick run longer than a level could ever hold swallows nothing more.
constexpr int MAX_RUN_SWALLOWED = static_cast<int>(LevelFormat::MAX_BLOCKS);
constexpr float MAX_RUN_GAP_SECONDS = 60.0f;
constexpr float MIN_RUN_GAP_SECONDS = 0.01f;

// A tier from 1 to 3, or with `allowNone` also 0 for none.
int ReadTier(const json& value, const std::string& field, bool allowNone) {
    // The 0 is for lastBlockTier, where it turns the reward off; a run step must name a real tier.
    return engine::ConfigFile::NumberInRange(value, field, allowNone ? 0 : 1, VerbalRewardConfig::TIER_COUNT);
}

void ReadTexts(const json& root, VerbalRewardConfig& config) {
    if (!root.contains("texts")) return;
    const json& texts = root.at("texts");
    if (!texts.is_object()) throw FieldError{"texts", "must be an object with \"tier1\", \"tier2\" and \"tier3\""};
    for (int i = 0; i < VerbalRewardConfig::TIER_COUNT; ++i) {
        const std::string field = std::string("texts.") + TIER_FIELDS[i];
        if (!texts.contains(TIER_FIELDS[i])) continue;
        const json& list = texts.at(TIER_FIELDS[i]);
        // An empty list is refused because every tier must keep at least one text for
        // ShowVerbalReward to draw from.
        if (!list.is_array() || list.empty()) throw FieldError{field, "must be a list of at least one text"};
        std::vector<std::string> read;
        for (size_t j = 0; j < list.size(); ++j) {
            if (!list[j].is_string() || list[j].get<std::string>().empty())
                throw FieldError{field + "[" + std::to_string(j) + "]", "must be a non-empty text"};
            read.push_back(list[j].get<std::string>());
        }
        // The file's list replaces the tier's default texts as a whole; the two are not merged.
        config.texts[static_cast<size_t>(i)] = std::move(read);
    }
}

void ReadRun(const json& root, VerbalRewardConfig& config) {
    if (!root.contains("quickRun")) return;
    const json& run = root.at("quickRun");
    if (!run.is_object()) throw FieldError{"quickRun", "must be an object with \"maxGapSeconds\" and \"steps\""};
    engine::ConfigFile::ReadInRange(run, "maxGapSeconds", config.runMaxGapSeconds, MIN_RUN_GAP_SECONDS,
                                    MAX_RUN_GAP_SECONDS, "quickRun.");
    if (!run.contains("steps")) return;
    const json& steps = run.at("steps");
    if (!steps.is_array()) throw FieldError{"quickRun.steps", "must be a list"};
    // Drops the default steps, so the file's list stands alone. An empty list therefore leaves
    // quick runs without rewards.
    config.runSteps.clear();
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string field = "quickRun.steps[" + std::to_string(i) + "]";
        const json& step = steps[i];
        if (!step.is_object() || !step.contains("swallowed") || !step.contains("tier"))
            throw FieldError{field, "must be an object with \"swallowed\" and \"tier\""};
        VerbalRewardConfig::RunStep read;
        engine::ConfigFile::ReadInRange(step, "swallowed", read.swallowed, 2, MAX_RUN_SWALLOWED, field + ".");
        // The first step is compared with 1, which its minimum of 2 already exceeds. After a step
        // of 8, another 8 is refused and 9 is accepted.
        const int previous = config.runSteps.empty() ? 1 : config.runSteps.back().swallowed;
        if (read.swallowed <= previous)
            throw FieldError{field + ".swallowed", "must be above " + std::to_string(previous) + " (the steps climb)"};
        read.tier = ReadTier(step.at("tier"), field + ".tier", false);
        config.runSteps.push_back(read);
    }
}

}  // namespace

const std::vector<std::string>& VerbalRewardConfig::TextsOf(int tier) const {
    // Tiers 1 to 3 map to slots 0 to 2, and a tier such as 0 or 4 falls back to slot 0, so the
    // index stays inside the array.
    return texts[static_cast<size_t>(tier >= 1 && tier <= TIER_COUNT ? tier - 1 : 0)];
}

// Also the base that Load writes over, so these values have to keep the rules the file is held to:
// no empty tier, and steps that climb.
VerbalRewardConfig VerbalRewardConfig::Defaults() {
    VerbalRewardConfig config;
    config.texts = {
        std::vector<std::string>{"Nice!", "Good job!", "Great!", "Good!", "Nice job!", "Nicely done!", "Well done!",
                                 "Excellent!", "Cool!", "Okay!", "Neat!", "Not bad!"},
        std::vector<std::string>{"Amazing!", "Wow!", "Beautiful!", "Awesome!", "Unstoppable!", "Exquisite!",
                                 "What a style!", "Terrific!", "Wonderful!", "Extraordinary!", "Impressive!",
                                 "Marvellous!", "Superb!", "Outstanding!", "Bravo!", "Classic!", "Epic!"},
        std::vector<std::string>{"Incredible!", "Unbelievable!", "Fantastic!", "Godlike!", "Perfect!"}};
    // Pairs of swallowed count and tier: a run reaching 8 earns tier 1, 16 tier 2 and 30 tier 3.
    config.runSteps = {{8, 1}, {16, 2}, {30, 3}};
    return config;
}

std::optional<VerbalRewardConfig> VerbalRewardConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    // Filled as a local copy, so an error halfway through never hands out a half-read
    // configuration.
    VerbalRewardConfig config = Defaults();
    try {
        ReadTexts(*loaded, config);
        ReadRun(*loaded, config);
        if (loaded->contains("lastBlockTier"))
            config.lastBlockTier = ReadTier(loaded->at("lastBlockTier"), "lastBlockTier", true);
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

VerbalRewardConfig VerbalRewardConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<VerbalRewardConfig> config = Load(file, error)) return *config;
    // The error is logged and not passed on: a broken file costs the customised rewards, not the
    // display.
    engine::Log::Error(error + "; the verbal rewards use their defaults", "ScoreGroup");
    return Defaults();
}

}  // namespace blockfall
