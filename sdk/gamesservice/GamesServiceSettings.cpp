/*
 * Turns the settings file and "key=value" assignments into checked fields. Apply hands the parsed
 * pair to Set, which picks the field by its key, checks the value's type and range, and explains a
 * refusal through `error`. The list fields go through ReadOperations, which relies on
 * ParseOperation and the same name table that OperationName reads backwards. A refused value
 * leaves its field as it was.
 */
#include "sdk/gamesservice/GamesServiceSettings.h"

#include <cmath>

#include "engine/files/ConfigFile.h"

namespace sdk::gamesservice {
namespace {

using nlohmann::json;

// Read in both directions, so an operation added to the enum needs its row here to be parsed,
// printed and covered by "all".
constexpr std::pair<Operation, std::string_view> OPERATION_NAMES[] = {
    {Operation::OPEN, "open"},
    {Operation::READ, "read"},
    {Operation::COMMIT, "commit"},
    {Operation::DELETE, "delete"},
};

constexpr std::pair<SignInOutcome, std::string_view> SIGN_IN_NAMES[] = {
    {SignInOutcome::SUCCEEDS, "succeeds"},
    {SignInOutcome::REFUSED, "refused"},
    {SignInOutcome::CANCELLED, "cancelled"},
};

// Latencies of a stand-in: an hour is as good as never, which has its own setting.
constexpr float MAX_SECONDS = 3600.0f;

// Both ends are accepted, so 0 answers without added delay. `out` is written only after the check
// passes.
bool ReadSeconds(const json& value, float& out) {
    if (!engine::ConfigFile::IsInRange(value, 0.0f, MAX_SECONDS)) return false;
    out = value.get<float>();
    return true;
}

// A list of operation names, one name, "all" or "none" (an empty list).
bool ReadOperations(const json& value, std::set<Operation>& out) {
    // Names gather in a local set first, so a list such as ["open", "bogus"] is refused without
    // leaving "open" behind in `out`.
    std::set<Operation> operations;
    auto add = [&](const json& item) {
        if (!item.is_string()) return false;
        const std::string name = item.get<std::string>();
        // "none" adds nothing but does not clear what is already gathered: "none,open" gives just
        // OPEN.
        if (name == "none") return true;
        if (name == "all") {
            for (const auto& [operation, text] : OPERATION_NAMES) operations.insert(operation);
            return true;
        }
        const std::optional<Operation> operation = GamesServiceSettings::ParseOperation(name);
        if (!operation) return false;
        operations.insert(*operation);
        return true;
    };
    if (value.is_array()) {
        for (const json& item : value)
            if (!add(item)) return false;
    } else if (value.is_string()) {
        // "open,commit" on the command line
        const std::string text = value.get<std::string>();
        size_t start = 0;
        // For "open,commit" (11 characters) the comma at 4 yields "open" and start 5; no further
        // comma is found, so the end is clamped to 11, "commit" is taken and start 12 ends the
        // loop. Because of the <=, empty text or a trailing comma yields an empty piece, which is
        // refused as an unknown name.
        while (start <= text.size()) {
            const size_t comma = std::min(text.find(',', start), text.size());
            if (!add(json(text.substr(start, comma - start)))) return false;
            start = comma + 1;
        }
    } else {
        return false;
    }
    // The new list replaces the old one, so an override can also shorten what the file gave.
    out = std::move(operations);
    return true;
}

}  // namespace

std::optional<Operation> GamesServiceSettings::ParseOperation(std::string_view name) {
    // The match is exact and case-sensitive: "Open" is not an operation.
    for (const auto& [operation, text] : OPERATION_NAMES)
        if (text == name) return operation;
    return std::nullopt;
}

std::string_view GamesServiceSettings::OperationName(Operation operation) {
    for (const auto& [value, text] : OPERATION_NAMES)
        if (value == operation) return text;
    return "?";
}

bool GamesServiceSettings::Set(const std::string& key, const json& value, std::string& error) {
    auto reject = [&](const char* what) {
        error = "field \"" + key + "\": " + what;
        return false;
    };
    if (key == "signedIn" || key == "signInNeverAnswers") {
        if (!value.is_boolean()) return reject("must be true or false");
        (key == "signedIn" ? signedIn : signInNeverAnswers) = value.get<bool>();
    } else if (key == "displayName") {
        if (!value.is_string()) return reject("must be text");
        displayName = value.get<std::string>();
    } else if (key == "signIn") {
        bool known = false;
        // A value that is not a string matches no row and ends in the same refusal as an unknown
        // word.
        for (const auto& [outcome, text] : SIGN_IN_NAMES)
            if (value.is_string() && value.get<std::string>() == text) {
                signIn = outcome;
                known = true;
            }
        if (!known) return reject("must be \"succeeds\", \"refused\" or \"cancelled\"");
    } else if (key == "signInLatencySeconds") {
        if (!ReadSeconds(value, signInLatencySeconds)) return reject("must be seconds from 0 to 3600");
    } else if (key == "answerLatencySeconds") {
        if (!ReadSeconds(value, answerLatencySeconds)) return reject("must be seconds from 0 to 3600");
    } else if (key == "fail" || key == "neverAnswer") {
        if (!ReadOperations(value, key == "fail" ? fail : neverAnswer))
            return reject(
                "must list operations among \"open\", \"read\", \"commit\", \"delete\" (or \"all\", \"none\")");
    } else {
        // Unknown keys are errors rather than ignored, so a misspelled field does not silently
        // keep its default.
        error = "unknown field \"" + key + "\"";
        return false;
    }
    return true;
}

bool GamesServiceSettings::Apply(std::string_view assignment, std::string& error) {
    std::string key;
    nlohmann::json value;
    // Set runs only if the parse succeeded, so it never sees an unfilled key, and `error` comes
    // from whichever step failed.
    return engine::ConfigFile::ParseAssignment(assignment, key, value, error) && Set(key, value, error);
}

std::optional<GamesServiceSettings> GamesServiceSettings::Load(const std::filesystem::path& file, std::string& error) {
    return engine::ConfigFile::LoadSettings<GamesServiceSettings>(file, error);
}

}  // namespace sdk::gamesservice
