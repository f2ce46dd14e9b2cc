/*
 * Turns the pacing JSON into an AdPacingConfig by starting from the struct's defaults and
 * overwriting them field by field. Load reports a failure through its empty return value and the
 * error text, while LoadShipped logs that text and falls back to the defaults. A rejected file is
 * dropped whole, so values read before the bad field never reach the caller.
 */
#include "src/services/ads/AdPacingConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using engine::ConfigFile::ReadInRange;

// The product is 86400, and it caps all three fields read in seconds, the two extras as well as
// the interval.
constexpr float MAX_SECONDS = 24.0f * 60.0f * 60.0f;  // a day between interstitials
constexpr int MAX_LEVEL = 1000000;

void ReadSeconds(const nlohmann::json& root, const char* field, float& out) {
    ReadInRange(root, field, out, 0.0f, MAX_SECONDS);
}

}  // namespace

std::optional<AdPacingConfig> AdPacingConfig::Load(const std::filesystem::path& file, std::string& error) {
    // LoadObject writes the error text itself, so an empty root is passed on without adding a
    // message.
    const std::optional<nlohmann::json> root = engine::ConfigFile::LoadObject(file, error);
    if (!root) return std::nullopt;
    AdPacingConfig config;
    try {
        ReadSeconds(*root, "interstitialIntervalSeconds", config.interstitialIntervalSeconds);
        ReadSeconds(*root, "firstInterstitialExtraSeconds", config.firstInterstitialExtraSeconds);
        ReadSeconds(*root, "afterRewardedAdExtraSeconds", config.afterRewardedAdExtraSeconds);
        // A level number, or 0 for any.
        ReadInRange(*root, "firstInterstitialAfterLevel", config.firstInterstitialAfterLevel, 0, MAX_LEVEL);
        engine::ConfigFile::Read(*root, "interstitialAfterInLevelRestart", config.interstitialAfterInLevelRestart);
    } catch (const engine::ConfigFile::FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

AdPacingConfig AdPacingConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<AdPacingConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; interstitials follow the plain pacing", "Ads");
    return AdPacingConfig{};
}

}  // namespace blockfall
