#pragma once
// The verbal rewards (assets/config/VerbalRewards.json): the texts of each tier, and the moments
// of a level that earn one: a quick run of swallowed blocks, and the last main block while gems
// or the key are still out.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct VerbalRewardConfig {
    static constexpr const char* FILE_NAME = "VerbalRewards.json";
    static constexpr int TIER_COUNT = 3;

    // A run that reaches `swallowed` objects earns a reward of `tier`.
    struct RunStep {
        int swallowed = 0;
        int tier = 1;
    };

    std::array<std::vector<std::string>, TIER_COUNT> texts;  // tier 1 to 3; never empty
    // Swallows at most this far apart (seconds of game time) make one run.
    float runMaxGapSeconds = 0.5f;
    std::vector<RunStep> runSteps;  // increasing in `swallowed`
    int lastBlockTier = 3;          // 0: the last block earns nothing

    // The texts of a tier from 1 to 3 (tier 1's for any other).
    const std::vector<std::string>& TextsOf(int tier) const;

    // The built-in rewards, used when the shipped file cannot be read.
    static VerbalRewardConfig Defaults();
    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<VerbalRewardConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or the defaults (logged) when it cannot be read.
    static VerbalRewardConfig LoadShipped();
};

}  // namespace blockfall
