#include "src/services/ads/AdPacingConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using engine::ConfigFile::FieldError;

void ReadSeconds(const nlohmann::json& root, const char* field, float& out) {
    if (!root.contains(field)) return;
    const nlohmann::json& value = root.at(field);
    if (!value.is_number() || value.get<float>() < 0.0f) throw FieldError{field, "must be seconds, 0 or more"};
    out = value.get<float>();
}

}  // namespace

std::optional<AdPacingConfig> AdPacingConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<nlohmann::json> root = engine::ConfigFile::LoadObject(file, error);
    if (!root) return std::nullopt;
    AdPacingConfig config;
    try {
        ReadSeconds(*root, "interstitialIntervalSeconds", config.interstitialIntervalSeconds);
        ReadSeconds(*root, "firstInterstitialExtraSeconds", config.firstInterstitialExtraSeconds);
        ReadSeconds(*root, "afterRewardedAdExtraSeconds", config.afterRewardedAdExtraSeconds);
        if (root->contains("firstInterstitialAfterLevel")) {
            const nlohmann::json& level = root->at("firstInterstitialAfterLevel");
            if (!level.is_number_integer() || level.get<int>() < 0)
                throw FieldError{"firstInterstitialAfterLevel", "must be a level number, or 0 for any"};
            config.firstInterstitialAfterLevel = level.get<int>();
        }
        engine::ConfigFile::Read(*root, "interstitialAfterInLevelRestart", config.interstitialAfterInLevelRestart);
    } catch (const FieldError& e) {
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
