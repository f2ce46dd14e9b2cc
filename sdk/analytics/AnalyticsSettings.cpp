/*
 * Reads the analytics settings from a JSON object over the struct's defaults and gives up at the
 * first field with a wrong type or range, so a caller gets complete settings or none. The file
 * paths and the flush interval are not read here and keep the struct's values.
 */
#include "sdk/analytics/AnalyticsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/files/ConfigFile.h"

namespace sdk {

namespace {
// A remote configuration an hour late might as well never come.
constexpr float MAX_REMOTE_CONFIG_DELAY = 3600.0f;  // seconds
}  // namespace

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
        // Null and a missing field differ: a missing one leaves the default of 1 second, while
        // null empties the optional, so delivery never comes. Null goes first because the range
        // check's else branch rejects what is left.
        if (delay.is_null()) {
            settings.remoteConfigDelay.reset();
        } else if (engine::ConfigFile::IsInRange(delay, 0.0f, MAX_REMOTE_CONFIG_DELAY)) {
            settings.remoteConfigDelay = delay.get<float>();
        } else {
            error = file.string() + ": field \"remoteConfigDelaySeconds\" must be seconds from 0 to " +
                    std::to_string(static_cast<int>(MAX_REMOTE_CONFIG_DELAY)) + ", or null for never";
            return std::nullopt;
        }
    }
    return settings;
}

}  // namespace sdk
