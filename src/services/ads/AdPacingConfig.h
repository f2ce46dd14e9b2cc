#pragma once
// How interstitials are paced between levels (assets/config/AdPacing.json): the shortest time
// between two, the extra time before the first of a run and after a rewarded ad, the first level
// one may follow, and whether one may follow a restart in the middle of a level. Its defaults are
// the scheduler's plain rules: an interstitial may follow every played level.
#include <filesystem>
#include <optional>
#include <string>

namespace blockfall {

struct AdPacingConfig {
    static constexpr const char* FILE_NAME = "AdPacing.json";

    float interstitialIntervalSeconds = 0.0f;     // real time between two interstitials at the least
    float firstInterstitialExtraSeconds = 0.0f;   // added before the first interstitial of a run
    float afterRewardedAdExtraSeconds = 0.0f;     // added after a rewarded ad
    int firstInterstitialAfterLevel = 0;          // common level that must have been played; 0: any
    bool interstitialAfterInLevelRestart = true;  // a restart from the in-level menu may be followed by one

    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<AdPacingConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or the defaults (logged) when it cannot be read.
    static AdPacingConfig LoadShipped();
};

}  // namespace blockfall
