#include "sdk/analytics/AnalyticsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/files/ConfigFile.h"

namespace sdk {

std::optional<AnalyticsSettings> AnalyticsSettings::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    AnalyticsSettings settings;
    if (root.contains("projectKey")) {
        if (!root["projectKey"].is_string()) {
            error = file.string() + ": field \"projectKey\" must be a string";
            return std::nullopt;
        }
        settings.projectKey = root["projectKey"].get<std::string>();
    }
    if (root.contains("remoteConfigDelaySeconds")) {
        const nlohmann::json& delay = root["remoteConfigDelaySeconds"];
        if (delay.is_null()) {
            settings.remoteConfigDelay.reset();
        } else if (delay.is_number() && delay.get<double>() >= 0.0) {
            settings.remoteConfigDelay = delay.get<float>();
        } else {
            error = file.string() +
                    ": field \"remoteConfigDelaySeconds\" must be a number of seconds >= 0, or null for never";
            return std::nullopt;
        }
    }
    return settings;
}

}  // namespace sdk
