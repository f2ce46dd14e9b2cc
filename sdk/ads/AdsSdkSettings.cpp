#include "sdk/ads/AdsSdkSettings.h"

#include <cmath>

#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace sdk::ads {
namespace {

using nlohmann::json;

// Read in both directions, by ParseOutcome and OutcomeName, so a new outcome needs its row here to
// be parsed and printed.
constexpr std::pair<ShowOutcome, std::string_view> OUTCOME_NAMES[] = {
    {ShowOutcome::WATCHED, "watched"},
    {ShowOutcome::CLOSED_EARLY, "closed-early"},
    {ShowOutcome::FAILS_TO_SHOW, "fails-to-show"},
    {ShowOutcome::NEVER_ANSWERS, "never-answers"},
};

// Latencies of a stand-in: an hour is as good as never, which has its own setting.
constexpr float MAX_SECONDS = 3600.0f;
// Below the int limit of 2147483647, so an accepted frame count fits its field.
constexpr int MAX_FRAMES = 1000000000;

// Leaves the output untouched when the value is refused, so a bad value never replaces the setting
// already there.
bool ReadSeconds(const json& value, float& out) {
    if (!engine::ConfigFile::IsInRange(value, 0.0f, MAX_SECONDS)) return false;
    out = value.get<float>();
    return true;
}

}  // namespace

std::optional<ShowOutcome> AdsSdkSettings::ParseOutcome(std::string_view name) {
    for (const auto& [outcome, text] : OUTCOME_NAMES)
        if (text == name) return outcome;
    return std::nullopt;
}

std::string_view AdsSdkSettings::OutcomeName(ShowOutcome outcome) {
    for (const auto& [value, text] : OUTCOME_NAMES)
        if (value == outcome) return text;
    return "?";
}

// An unknown key is an error rather than ignored, so a misspelt field name is reported.
bool AdsSdkSettings::Set(const std::string& key, const json& value, std::string& error) {
    auto fail = [&](const char* what) {
        error = "field \"" + key + "\": " + what;
        return false;
    };
    // Holds the number for the two optional fields, since ReadSeconds writes to a plain float.
    float seconds = 0.0f;
    if (key == "appId" || key == "mediationNetwork") {
        if (!value.is_string()) return fail("must be text");
        (key == "appId" ? appId : mediationNetwork) = value.get<std::string>();
    } else if (key == "initLatencySeconds") {
        if (!ReadSeconds(value, initLatencySeconds)) return fail("must be seconds from 0 to 3600");
    } else if (key == "fillRate") {
        if (!engine::ConfigFile::IsInRange(value, 0.0f, 1.0f)) return fail("must be a number from 0 to 1");
        fillRate = value.get<float>();
    } else if (key == "loadLatencySeconds") {
        // Null or "never" empties the optional, which differs from 0: that is still an answer,
        // with no latency.
        if (value.is_null() || value == "never")
            loadLatencySeconds.reset();
        else if (ReadSeconds(value, seconds))
            loadLatencySeconds = seconds;
        else
            return fail("must be seconds from 0 to 3600, or null or \"never\" for loads that never answer");
    } else if (key == "showOutcome") {
        // The type is tested first because get<std::string> throws on a value that is not text.
        std::optional<ShowOutcome> outcome = value.is_string() ? ParseOutcome(value.get<std::string>()) : std::nullopt;
        if (!outcome) return fail("must be \"watched\", \"closed-early\", \"fails-to-show\" or \"never-answers\"");
        showOutcome = *outcome;
    } else if (key == "countdownSeconds") {
        if (!ReadSeconds(value, countdownSeconds)) return fail("must be seconds from 0 to 3600");
    } else if (key == "headlessCountdownFrames") {
        if (!engine::ConfigFile::IsInRange(value, 0, MAX_FRAMES)) return fail("must be a whole number of frames >= 0");
        headlessCountdownFrames = value.get<int>();
    } else if (key == "headlessCloseFrames") {
        if (!engine::ConfigFile::IsInRange(value, 0, MAX_FRAMES)) return fail("must be a whole number of frames >= 0");
        headlessCloseFrames = value.get<int>();
    } else if (key == "rewardAfterCloseSeconds") {
        if (value.is_null())
            rewardAfterCloseSeconds.reset();
        else if (ReadSeconds(value, seconds))
            rewardAfterCloseSeconds = seconds;
        else
            return fail("must be seconds from 0 to 3600, or null for a reward before the close");
    } else if (key == "seed") {
        // The bounds are uint32_t because 4294967295 does not fit in an int.
        if (!engine::ConfigFile::IsInRange(value, uint32_t{0}, UINT32_MAX))
            return fail("must be a whole number from 0 to 4294967295");
        seed = value.get<uint32_t>();
    } else {
        error = "unknown field \"" + key + "\"";
        return false;
    }
    return true;
}

bool AdsSdkSettings::Apply(std::string_view assignment, std::string& error) {
    std::string key;
    nlohmann::json value;
    // Set runs only if the split succeeded, so a parsing error keeps its own message. For example,
    // "fillRate=0.5" reaches Set as the key fillRate and the number 0.5.
    return engine::ConfigFile::ParseAssignment(assignment, key, value, error) && Set(key, value, error);
}

std::optional<AdsSdkSettings> AdsSdkSettings::Load(const std::filesystem::path& file, std::string& error) {
    return engine::ConfigFile::LoadSettings<AdsSdkSettings>(file, error);
}

}  // namespace sdk::ads
