#include "sdk/analytics/AnalyticsSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace sdk {

std::optional<AnalyticsSettings> AnalyticsSettings::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        error = file.string() + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = file.string() + ": the top level must be an object";
        return std::nullopt;
    }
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
