/*
 * Opens links by starting an external program, after checking the link's scheme and characters.
 * StartActivity first requires the target package to be listed as installed, then takes the same
 * path as a plain OpenLink. Settings and the process ids of started openers are shared by the
 * whole process. Each OpenLink first collects openers that have finished, so they do not pile up
 * as zombie processes.
 */
#include "sdk/launcher/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"

// POSIX leaves this for the program to declare; it hands the opener our own environment.
extern char** environ;

namespace sdk {
namespace {

constexpr const char* LOG_CONTEXT = "Launcher";

// A function-local static is built on first use, so the defaults are there even if SetSettings was
// never called.
LauncherSettings& Current() {
    static LauncherSettings settings;
    return settings;
}

std::vector<pid_t>& RunningOpeners() {
    static std::vector<pid_t> pids;
    return pids;
}

// Compares plain ASCII ranges rather than using isalnum, whose answer depends on the locale.
bool IsSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Goes through unsigned char because tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

}  // namespace

std::optional<LauncherSettings> LauncherSettings::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    LauncherSettings settings;
    if (root.contains("opener")) {
        // The type is tested first, since get would throw on anything but a string. An empty name
        // is refused as there would be no program to start.
        if (!root["opener"].is_string() || root["opener"].get<std::string>().empty()) {
            error = file.string() + ": field \"opener\": must be a program name";
            return std::nullopt;
        }
        settings.opener = root["opener"];
    }
    if (root.contains("installedPackages")) {
        const json& list = root["installedPackages"];
        // One entry that is not text refuses the whole list. An empty list passes, and then no
        // package counts as installed.
        if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const json& p) { return p.is_string(); })) {
            error = file.string() + ": field \"installedPackages\": must be a list of package names";
            return std::nullopt;
        }
        settings.installedPackages = list.get<std::vector<std::string>>();
    }
    return settings;
}

const LauncherSettings& Launcher::GetSettings() { return Current(); }

void Launcher::SetSettings(LauncherSettings settings) { Current() = std::move(settings); }

bool Launcher::IsAllowedLink(std::string_view link) {
    // The first colon ends the scheme, so a later one, as before a port number, does not matter.
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = link.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), IsSchemeCharacter)) return false;
    const std::string lowerScheme = Lower(scheme);
    if (std::find(std::begin(ALLOWED_SCHEMES), std::end(ALLOWED_SCHEMES), lowerScheme) == std::end(ALLOWED_SCHEMES))
        return false;
    // Spaces and control characters never belong in a link and would let it read as something else.
    if (std::any_of(link.begin(), link.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) return false;
    if (lowerScheme == "http" || lowerScheme == "https") {
        const std::string_view rest = link.substr(colon + 1);
        if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/') return false;
    }
    return link.size() > colon + 1;
}

// True means the program was started, not that it managed to open the link; its exit status is not
// looked at.
bool Launcher::OpenLink(const std::string& link) {
    ReapOpeners();
    if (!IsAllowedLink(link)) {
        engine::Log::Error("Refused to open \"" + link + "\": not a web, store or social link", LOG_CONTEXT);
        return false;
    }
    const std::string program = Current().opener;
    // posix_spawnp takes non-const pointers, hence the casts; both strings outlive the call. No
    // shell is involved, so the link arrives as one argument whatever characters it holds.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(link.c_str()), nullptr};
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly instead of setting
    // errno.
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        engine::Log::Error("Could not start \"" + program + "\" to open " + link + ": " + std::strerror(result),
                           LOG_CONTEXT);
        return false;
    }
    RunningOpeners().push_back(pid);
    engine::Log::Info("Opening " + link, LOG_CONTEXT);
    return true;
}

// The package only decides whether the link is tried: it is not passed on, and the configured
// opener handles the link.
bool Launcher::StartActivity(const Intent& intent) {
    if (!HasLaunchIntent(intent.package)) {
        engine::Log::Warning("No activity of package \"" + intent.package + "\" can handle " + intent.data, LOG_CONTEXT);
        return false;
    }
    return OpenLink(intent.data);
}

bool Launcher::HasLaunchIntent(const std::string& package) {
    const std::vector<std::string>& installed = Current().installedPackages;
    return !package.empty() && std::find(installed.begin(), installed.end(), package) != installed.end();
}

// Without `wait`, waitpid returns 0 for an opener still running, which stays in the list. With
// `wait` the call blocks until every opener has ended.
void Launcher::ReapOpeners(bool wait) {
    std::vector<pid_t>& pids = RunningOpeners();
    std::erase_if(pids, [wait](pid_t pid) {
        int status = 0;
        pid_t done;
        // A signal can interrupt the wait, which says nothing about the child, so it is tried
        // again.
        do {
            done = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        return done != 0;  // finished, or no longer ours to wait for
    });
}

}  // namespace sdk
