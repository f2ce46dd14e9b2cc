#pragma once
// How the analytics service is reached: the game's project key, where events go, where remote
// configuration comes from and when it arrives. Read from assets/config/AnalyticsSettings.json;
// the command line may override the remote-configuration file and delay.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace sdk {

struct AnalyticsSettings {
    static constexpr const char* FILE_NAME = "AnalyticsSettings.json";
    static constexpr const char* EVENTS_FILE = "Analytics/events.jsonl";  // under the persistent data folder
    static constexpr const char* REMOTE_CONFIG_FILE = "RemoteConfig.json";  // under assets/config

    std::string projectKey;                      // identifies the game to the service; a secret, never logged
    std::filesystem::path eventsFile;            // one JSON line per event
    std::filesystem::path remoteConfigFile;      // a JSON object of remote values
    std::optional<float> remoteConfigDelay = 1.0f;  // seconds from initialisation to delivery; nullopt: never
    std::chrono::milliseconds flushInterval{1000};  // longest time an event waits in memory

    // Reads "projectKey" and "remoteConfigDelaySeconds" (a number, or null for never) over the
    // defaults; nullopt with `error` naming the file and field on a bad file.
    static std::optional<AnalyticsSettings> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace sdk
