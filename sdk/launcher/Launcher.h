#pragma once
// The desktop stand-in for leaving the game: links go to the desktop's URL handler (a program run
// directly, never through a shell, with the link as its one argument), store intents are started
// when their target package counts as installed, and the package manager answers from a list.
// Settings come from assets/config/LauncherSettings.json; tests point the opener at a recorder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct LauncherSettings {
    static constexpr const char* FILE_NAME = "LauncherSettings.json";

    std::string opener = "xdg-open";             // program that opens a link; found on PATH unless a path
    std::vector<std::string> installedPackages;  // packages the stand-in package manager can launch

    // Reads the fields present over the defaults; nullopt with `error` naming the file and the field.
    static std::optional<LauncherSettings> Load(const std::filesystem::path& file, std::string& error);
};

// An activity intent: an action on a data link, meant for one package.
struct Intent {
    enum class Action { VIEW, EDIT };
    Action action = Action::VIEW;
    std::string data;
    std::string package;
};

class Launcher {
public:
    // Schemes handed to the opener: the web and the store and social apps the game links to.
    static constexpr std::string_view ALLOWED_SCHEMES[] = {"http", "https", "market", "myket", "bazaar", "instagram"};

    static const LauncherSettings& GetSettings();
    static void SetSettings(LauncherSettings settings);

    // Whether a link may be handed over: an allowed scheme, no spaces or control characters, and a
    // host for web links.
    static bool IsAllowedLink(std::string_view link);
    // Starts the opener with the link; false with an error logged when the link is refused or the
    // program can't be started. Does not wait for the opener to finish.
    static bool OpenLink(const std::string& link);
    // Starts the intent when its package is installed (its link goes to the opener); false otherwise.
    static bool StartActivity(const Intent& intent);
    // Whether the package manager has a launch intent for the package.
    static bool HasLaunchIntent(const std::string& package);
    // Collects openers that finished; with `wait`, waits for all of them (tests, exit).
    static void ReapOpeners(bool wait = false);
};

}  // namespace sdk
