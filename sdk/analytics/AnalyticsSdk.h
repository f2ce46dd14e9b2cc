#pragma once
// The analytics service as the game sees it: design, progression, resource and error events,
// remote configuration values with an "updated" notification, and three custom dimensions.
// This desktop stand-in appends every event as one JSON line to a file, written in the background,
// and serves remote configuration from a JSON file after a configurable delay (or never, to try
// the game's defaults).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/analytics/AnalyticsSettings.h"
#include "sdk/analytics/EventLogWriter.h"

namespace sdk {

enum class ProgressionStatus { START, COMPLETE, FAIL };
enum class ResourceFlow { SOURCE, SINK };
enum class ErrorSeverity { DEBUG, INFO, WARNING, ERROR, CRITICAL };

class AnalyticsSdk {
public:
    static constexpr int CUSTOM_DIMENSION_COUNT = 3;  // dimensions are numbered 1 to 3

    explicit AnalyticsSdk(AnalyticsSettings settings);
    // Writes every event sent so far.
    ~AnalyticsSdk();
    AnalyticsSdk(const AnalyticsSdk&) = delete;
    AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

    // Opens the event log and starts fetching remote configuration; events sent before are dropped.
    void Initialize();
    bool IsInitialized() const { return initialized; }

    void AddDesignEvent(std::string_view eventId, float value);
    void AddProgressionEvent(ProgressionStatus status, std::string_view progressionId);
    void AddResourceEvent(ResourceFlow flow, std::string_view currency, float amount, std::string_view itemType,
                          std::string_view itemId);
    void AddErrorEvent(ErrorSeverity severity, std::string_view message);

    // Sets custom dimension 1, 2 or 3, sent with every later event; an empty value clears it.
    // False (and an error logged) for another index.
    bool SetCustomDimension(int index, std::string value);

    // The remote value of `key` once remote configuration has arrived, else `defaultValue`.
    std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultValue) const;
    bool IsRemoteConfigReady() const { return remoteConfigReady; }
    // Called on the main thread, from Update, each time remote configuration has been updated.
    int AddRemoteConfigListener(std::function<void()> listener);
    void RemoveRemoteConfigListener(int id);

    // Advances the stand-in's clock by this frame's real time; delivers remote configuration when due.
    void Update(float elapsedSeconds);
    // Blocks until every event sent so far is written (tests, exit).
    void Flush();

    const AnalyticsSettings& GetSettings() const { return settings; }

    static std::string_view StatusName(ProgressionStatus status);
    static std::string_view FlowName(ResourceFlow flow);
    static std::string_view SeverityName(ErrorSeverity severity);

private:
    void Send(std::string_view kind, nlohmann::ordered_json fields);
    void LoadRemoteConfig();
    void DeliverRemoteConfig();

    AnalyticsSettings settings;
    bool initialized = false;
    bool warnedUninitialized = false;
    std::unique_ptr<EventLogWriter> writer;
    std::array<std::string, CUSTOM_DIMENSION_COUNT> dimensions;

    std::optional<std::map<std::string, std::string>> fetchedConfig;  // read, waiting for its delay
    std::optional<float> secondsUntilDelivery;
    std::map<std::string, std::string> remoteConfig;
    bool remoteConfigReady = false;
    struct Listener {
        int id;
        std::function<void()> callback;
    };
    std::vector<Listener> listeners;
    int nextListenerId = 1;
};

}  // namespace sdk
