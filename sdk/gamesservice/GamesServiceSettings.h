#pragma once
// How the desktop games-service stand-in behaves: whether the device's account signs in without
// asking, what an interactive sign-in does, how long answers take, and which saved-game operations
// fail or never answer. Read from assets/config/GamesService.json; the command line may override
// any field with "key=value".
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sdk::gamesservice {

// What an interactive sign-in does.
enum class SignInOutcome {
    SUCCEEDS,
    REFUSED,    // the service turns the account down
    CANCELLED,  // the player closes the sign-in screen
};

// The saved-game operations, as named in the settings' "fail" and "neverAnswer" lists.
enum class Operation { OPEN, READ, COMMIT, DELETE };

struct GamesServiceSettings {
    static constexpr const char* FILE_NAME = "GamesService.json";  // under assets/config

    bool signedIn = false;               // the device's account is signed in: sign-in without interaction succeeds
    std::string displayName = "Player";  // the account's name
    SignInOutcome signIn = SignInOutcome::SUCCEEDS;
    float signInLatencySeconds = 0.5f;   // from an authentication request to its answer
    float answerLatencySeconds = 0.25f;  // from a saved-game request to its answer
    bool signInNeverAnswers = false;
    std::set<Operation> fail;         // these operations answer with an error
    std::set<Operation> neverAnswer;  // these operations never answer

    // Reads the fields present over the defaults; nullopt with `error` naming the file and field.
    static std::optional<GamesServiceSettings> Load(const std::filesystem::path& file, std::string& error);
    // Applies "key=value" (a JSON value, or a bare word for text); false with `error`.
    bool Apply(std::string_view assignment, std::string& error);
    // Sets one field from a JSON value; false with `error` saying what the field takes.
    bool Set(const std::string& key, const nlohmann::json& value, std::string& error);

    static std::optional<Operation> ParseOperation(std::string_view name);  // "open", "read", "commit", "delete"
    static std::string_view OperationName(Operation operation);
};

}  // namespace sdk::gamesservice
