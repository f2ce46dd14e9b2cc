#pragma once
// A small world with the buses, the save writer and the analytics component writing into a
// throwaway data folder; the events sent so far are read back from events.jsonl.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/analytics/AnalyticsSettings.h"
#include "src/services/analytics/Analytics.h"
#include "tests/persistence/SaveTestSupport.h"

namespace analyticstest {

inline std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Settings that write into `folder` and serve remote configuration from `remoteConfig`.
inline sdk::AnalyticsSettings SettingsIn(const std::filesystem::path& folder, std::optional<float> delay = 0.0f,
                                         std::filesystem::path remoteConfig = {}) {
    sdk::AnalyticsSettings settings;
    settings.eventsFile = folder / sdk::AnalyticsSettings::EVENTS_FILE;
    settings.remoteConfigFile = remoteConfig.empty() ? folder / "RemoteConfig.json" : std::move(remoteConfig);
    settings.remoteConfigDelay = delay;
    return settings;
}

class AnalyticsWorld : public savetest::SaveWorld {
public:
    // Without a loading queue the SDK is initialised when the component starts (the first frame).
    explicit AnalyticsWorld(const savetest::DataFolder& folder, std::optional<float> delay = 0.0f)
        : eventsFile(folder.Root() / sdk::AnalyticsSettings::EVENTS_FILE) {
        analytics = managers->AddComponent<blockfall::Analytics>(SettingsIn(folder.Root(), delay));
    }

    // Every event written so far.
    std::vector<nlohmann::json> Events() const {
        if (sdk::AnalyticsSdk* sdk = blockfall::Analytics::GetSdk()) sdk->Flush();
        return ReadLines(eventsFile);
    }
    // The ids of the design events written so far, in order.
    std::vector<std::string> DesignIds() const {
        std::vector<std::string> ids;
        for (const nlohmann::json& event : Events())
            if (event["kind"] == "design") ids.push_back(event["id"]);
        return ids;
    }
    // "status id" of each progression event.
    std::vector<std::string> Progression() const {
        std::vector<std::string> out;
        for (const nlohmann::json& event : Events())
            if (event["kind"] == "progression")
                out.push_back(event["status"].get<std::string>() + " " + event["id"].get<std::string>());
        return out;
    }

    std::filesystem::path eventsFile;
    blockfall::Analytics* analytics = nullptr;
};

}  // namespace analyticstest
