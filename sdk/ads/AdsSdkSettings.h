#pragma once
// How the desktop ads stand-in behaves: how soon it initialises, how often and how fast loads are
// filled, what happens when an ad is shown, and how long the test ad counts down. Read from
// assets/config/AdsSdk.json; the command line may override any field with "key=value".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sdk::ads {

// What a shown ad does on its own.
enum class ShowOutcome {
    WATCHED,        // runs its countdown; a rewarded ad then earns its reward; closes at the end
    CLOSED_EARLY,   // closes itself halfway through the countdown, without the reward
    FAILS_TO_SHOW,  // never appears: a rewarded ad reports failed-to-show
    NEVER_ANSWERS,  // runs and closes, but no event about it ever arrives
};

struct AdsSdkSettings {
    static constexpr const char* FILE_NAME = "AdsSdk.json";  // under assets/config

    std::string appId = "test-app";                  // the application id the SDK is initialised with
    std::string mediationNetwork = "TestMediation";  // the second network behind the mediation adapter
    float initLatencySeconds = 0.5f;                 // from Initialize to its completion callback
    float fillRate = 1.0f;                           // share of loads that get an ad, 0 to 1
    std::optional<float> loadLatencySeconds = 0.5f;  // from a load to its answer; nullopt: never answers
    ShowOutcome showOutcome = ShowOutcome::WATCHED;
    float countdownSeconds = 5.0f;     // the test ad's countdown in a window, in real seconds
    int headlessCountdownFrames = 30;  // the countdown without a window, in frames
    int headlessCloseFrames = 0;       // without a window, frames the close button is up before the ad closes itself
    // Set: a watched rewarded ad sends its reward event this long after its closed event instead of
    // before it, as some networks do.
    std::optional<float> rewardAfterCloseSeconds;
    uint32_t seed = 1;  // of the fill decisions, so runs repeat

    // Reads the fields present over the defaults; nullopt with `error` naming the file and field.
    static std::optional<AdsSdkSettings> Load(const std::filesystem::path& file, std::string& error);
    // Applies "key=value" (a JSON value, or a bare word for text and "never"); false with `error`.
    bool Apply(std::string_view assignment, std::string& error);
    // Sets one field from a JSON value; false with `error` saying what the field takes.
    bool Set(const std::string& key, const nlohmann::json& value, std::string& error);

    static std::optional<ShowOutcome> ParseOutcome(std::string_view name);  // "watched", "closed-early", ...
    static std::string_view OutcomeName(ShowOutcome outcome);
};

}  // namespace sdk::ads
