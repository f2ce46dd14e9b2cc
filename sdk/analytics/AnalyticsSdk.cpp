/*
 * Writes analytics events as JSON lines to a local log and hands the game configuration values
 * read from a local file. Initialize has to come first: it creates the writer and reads the
 * configuration, and events sent earlier are dropped. The values then wait until Update has
 * counted down the configured delay, when they become readable and the listeners are called. The
 * methods that add events build their fields and pass them to Send, which puts the time, kind and
 * custom dimensions around them.
 */
#include "sdk/analytics/AnalyticsSdk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"

namespace sdk {
namespace {

constexpr const char* LOG_TAG = "Analytics";

// "2024-03-05T09:41:07.123Z"
std::string UtcTimestamp() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // The variable hides the chrono name seconds, so the type is spelled in full. Rounding down
    // leaves a remainder of 0 to 999 milliseconds: 07.123 gives 7 seconds and 123.
    const std::time_t seconds = system_clock::to_time_t(floor<std::chrono::seconds>(now));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto millis = static_cast<long long>((now - floor<std::chrono::seconds>(now)).count());
    char text[64];
    // tm counts years from 1900 and months from 0, so March 2024 is held as 124 and 2.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace

AnalyticsSdk::AnalyticsSdk(AnalyticsSettings sdkSettings) : settings(std::move(sdkSettings)) {}

AnalyticsSdk::~AnalyticsSdk() = default;  // the writer writes what is left as it goes

std::string_view AnalyticsSdk::StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::START: return "start";
        case ProgressionStatus::COMPLETE: return "complete";
        case ProgressionStatus::FAIL: return "fail";
    }
    return "start";
}

std::string_view AnalyticsSdk::FlowName(ResourceFlow flow) { return flow == ResourceFlow::SOURCE ? "source" : "sink"; }

std::string_view AnalyticsSdk::SeverityName(ErrorSeverity severity) {
    switch (severity) {
        case ErrorSeverity::DEBUG: return "debug";
        case ErrorSeverity::INFO: return "info";
        case ErrorSeverity::WARNING: return "warning";
        case ErrorSeverity::ERROR: return "error";
        case ErrorSeverity::CRITICAL: return "critical";
    }
    return "error";
}

void AnalyticsSdk::Initialize() {
    if (initialized) {
        engine::Log::Warning("Analytics: already initialised", LOG_TAG);
        return;
    }
    if (settings.projectKey.empty())
        engine::Log::Info("Analytics: no project key is set; events are kept in the local log only", LOG_TAG);
    // Made before initialized is set, since Send uses writer without checking it.
    writer = std::make_unique<EventLogWriter>(settings.eventsFile, settings.flushInterval);
    initialized = true;
    LoadRemoteConfig();
}

void AnalyticsSdk::LoadRemoteConfig() {
    if (!settings.remoteConfigDelay) return;  // told never to arrive
    std::ifstream in(settings.remoteConfigFile);
    if (!in) {
        engine::Log::Warning("Analytics: no remote configuration at " + settings.remoteConfigFile.string() +
                                 "; the game's defaults stay in use", LOG_TAG);
        return;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        engine::Log::Error("Analytics: remote configuration " + settings.remoteConfigFile.string() +
                               " is not valid JSON (" + e.what() + "); the game's defaults stay in use", LOG_TAG);
        return;
    }
    if (!root.is_object()) {
        engine::Log::Error("Analytics: remote configuration " + settings.remoteConfigFile.string() +
                               " must be a JSON object; the game's defaults stay in use", LOG_TAG);
        return;
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : root.items()) {
        // Left out, so the game's default is used for this key.
        if (value.is_null()) continue;
        // Values are kept as text. dump() would put quotes around a string, so strings are taken
        // as they are; the number 3 becomes the text 3 and a list becomes [1,2].
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    // Set together with the delay below, because DeliverRemoteConfig dereferences fetchedConfig
    // once the delay has run out. A delay of zero still waits for the next Update, which leaves
    // time to add listeners after Initialize.
    fetchedConfig = std::move(values);
    secondsUntilDelivery = std::max(0.0f, *settings.remoteConfigDelay);
}

void AnalyticsSdk::Update(float elapsedSeconds) {
    if (!initialized || !secondsUntilDelivery) return;
    *secondsUntilDelivery -= elapsedSeconds;
    // With a delay of 1 and steps of 0.4, what is left goes 0.6, 0.2, -0.2, so the third call
    // delivers.
    if (*secondsUntilDelivery <= 0.0f) DeliverRemoteConfig();
}

void AnalyticsSdk::DeliverRemoteConfig() {
    // Cleared first, so Update does not deliver again. The values are in place and marked ready
    // before the listeners run, so they can read them.
    secondsUntilDelivery.reset();
    remoteConfig = std::move(*fetchedConfig);
    fetchedConfig.reset();
    remoteConfigReady = true;
    // A copy: a listener may add or remove listeners.
    const std::vector<Listener> current = listeners;
    for (const Listener& listener : current) {
        // Checked against the live list, so a listener removed by an earlier one is skipped; one
        // added during this loop is not in the copy and is not called.
        const bool stillListening =
            std::any_of(listeners.begin(), listeners.end(), [&](const Listener& l) { return l.id == listener.id; });
        if (!stillListening) continue;
        // One failing listener neither stops the others nor lets its exception out of Update.
        try {
            listener.callback();
        } catch (const std::exception& e) {
            engine::Log::Exception(e.what(), LOG_TAG);
        } catch (...) {
            engine::Log::Exception("unknown exception in a remote configuration listener", LOG_TAG);
        }
    }
}

std::string AnalyticsSdk::GetRemoteConfigValue(const std::string& key, const std::string& defaultValue) const {
    if (!remoteConfigReady) return defaultValue;
    auto found = remoteConfig.find(key);
    return found == remoteConfig.end() ? defaultValue : found->second;
}

int AnalyticsSdk::AddRemoteConfigListener(std::function<void()> listener) {
    listeners.push_back({nextListenerId, std::move(listener)});
    return nextListenerId++;
}

void AnalyticsSdk::RemoveRemoteConfigListener(int id) {
    std::erase_if(listeners, [id](const Listener& listener) { return listener.id == id; });
}

bool AnalyticsSdk::SetCustomDimension(int index, std::string value) {
    if (index < 1 || index > CUSTOM_DIMENSION_COUNT) {
        engine::Log::Error("Analytics: there is no custom dimension " + std::to_string(index) + " (only 1 to " +
                               std::to_string(CUSTOM_DIMENSION_COUNT) + ")", LOG_TAG);
        return false;
    }
    // Numbers start at 1, so dimension 1 is slot 0. An empty value clears the dimension, as Send
    // leaves empty ones out.
    dimensions[static_cast<size_t>(index - 1)] = std::move(value);
    return true;
}

void AnalyticsSdk::AddDesignEvent(std::string_view eventId, float value) {
    // Each inner pair starts with a string, so the braces make a JSON object. The float is widened
    // to double: 0.1f is written as 0.10000000149011612.
    Send("design", {{"id", eventId}, {"value", value}});
}

void AnalyticsSdk::AddProgressionEvent(ProgressionStatus status, std::string_view progressionId) {
    Send("progression", {{"status", StatusName(status)}, {"id", progressionId}});
}

void AnalyticsSdk::AddResourceEvent(ResourceFlow flow, std::string_view currency, float amount,
                                    std::string_view itemType, std::string_view itemId) {
    Send("resource", {{"flow", FlowName(flow)},
                      {"currency", currency},
                      {"amount", amount},
                      {"itemType", itemType},
                      {"itemId", itemId}});
}

void AnalyticsSdk::AddErrorEvent(ErrorSeverity severity, std::string_view message) {
    Send("error", {{"severity", SeverityName(severity)}, {"message", message}});
}

void AnalyticsSdk::Send(std::string_view kind, nlohmann::ordered_json fields) {
    if (!initialized) {
        if (!warnedUninitialized)
            engine::Log::Warning("Analytics: an event was sent before initialisation and is dropped", LOG_TAG);
        warnedUninitialized = true;
        return;
    }
    // ordered_json keeps the order of insertion, so each line reads time, kind, the event's own
    // fields, then dimensions.
    nlohmann::ordered_json line;
    line["time"] = UtcTimestamp();
    line["kind"] = kind;
    for (auto& [key, value] : fields.items()) line[key] = std::move(value);
    nlohmann::ordered_json set = nlohmann::ordered_json::object();
    // Keys are the public numbers, not the slots: with slots 0 and 2 filled, the object has the
    // keys 1 and 3.
    for (size_t i = 0; i < dimensions.size(); ++i)
        if (!dimensions[i].empty()) set[std::to_string(i + 1)] = dimensions[i];
    if (!set.empty()) line["dimensions"] = std::move(set);
    // Replacement of invalid UTF-8 keeps one bad text from losing the event.
    writer->Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Does nothing before Initialize, when there is no writer.
void AnalyticsSdk::Flush() {
    if (writer) writer->Flush();
}

}  // namespace sdk
