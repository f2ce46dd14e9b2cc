// blockfall-notifications plan --now "YYYY-MM-DDTHH:MM" [--level N] [--store NAME]
//   [--session-starts FILE] [--data-dir DIR] [--seed N] [--assets DIR]
// Prints the notifications the rules plan from that moment, one JSON line each in time order, so a
// person can see a week of notifications at a glance. Reads only; never changes a file.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "sdk/notifications/LocalNotifications.h"
#include "src/persistence/GameSave.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/notifications/NotificationPlan.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build gives no path; being relative, it resolves against the directory the tool is
// started in. The --assets option replaces it either way.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

namespace {

namespace fs = std::filesystem;
using blockfall::NotificationConfig;
using blockfall::NotificationManager;
using blockfall::SystemClock;
using DateTime = NotificationConfig::DateTime;

constexpr const char* USAGE =
    "Usage: blockfall-notifications plan --now YYYY-MM-DDTHH:MM[:SS] [options]\n"
    "  Prints the notifications the rules plan from that local time, one JSON line each in time order:\n"
    "  {\"time\":\"YYYY-MM-DDTHH:MM:SS\",\"type\":\"STANDARD\",\"contextId\":...,\"contentId\":...,\"title\":...,\"text\":...}\n"
    "  --level N             the player's common level (default 1), which sets the caps\n"
    "  --store NAME          UNDEFINED, APP_STORE, GOOGLE_PLAY, CAFE_BAZAAR or MYKET (default: AppConfig.json's)\n"
    "  --session-starts FILE local session-start times, one YYYY-MM-DDTHH:MM[:SS] a line\n"
    "  --data-dir DIR        plan for the player of DIR: its session starts, content rotation and\n"
    "                        pending notifications (DIR/Saves/notifications.bin)\n"
    "  --seed N              seed of the random draws (default 1), so a plan repeats\n"
    "  --assets DIR          assets folder (NotificationConfig.json, AppConfig.json)\n";

// What the command line asked for, with defaults for what it left out. An empty path means the
// option was not given, and an empty `store` sends main to AppConfig.json for it. `now` has no
// usable default, so Parse refuses a command line without it.
struct Options {
    DateTime now{};
    int level = 1;
    std::optional<blockfall::Store> store;
    fs::path sessionStartsFile;
    fs::path dataDir;
    uint32_t seed = 1;
    fs::path assets = BLOCKFALL_SOURCE_ASSETS;
};

// Accepts the text only if the whole of it is one number. from_chars stops at the first character
// it can't use, so "12x" gives 12 with `ptr` short of `end` and is refused. Leading spaces and a
// plus sign are refused too, as is a value out of T's range. `out` may already be changed when the
// result is false.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Matches the exact upper-case name. An unknown name gives nullopt, which Parse reports as an
// error but main, reading AppConfig.json, turns into UNDEFINED.
std::optional<blockfall::Store> ParseStore(const std::string& name) {
    using blockfall::Store;
    static const std::pair<const char*, Store> NAMES[] = {{"UNDEFINED", Store::UNDEFINED},
                                                          {"APP_STORE", Store::APP_STORE},
                                                          {"GOOGLE_PLAY", Store::GOOGLE_PLAY},
                                                          {"CAFE_BAZAAR", Store::CAFE_BAZAAR},
                                                          {"MYKET", Store::MYKET}};
    for (const auto& [text, store] : NAMES)
        if (name == text) return store;
    return std::nullopt;
}

// nullopt with `error` set on a bad argument.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error) {
    if (args.empty() || args[0] != "plan") {
        error = args.empty() ? "no command" : "unknown command '" + args[0] + "'";
        return std::nullopt;
    }
    Options options;
    bool haveNow = false;
    // Starts after the command word and takes the arguments in pairs, since every option has
    // exactly one value. A repeated option overwrites the earlier one.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Comes before the name is looked at, so an unknown option in last place is reported as
        // lacking a value.
        if (i + 1 >= args.size()) {
            error = arg.starts_with("--") ? "option " + arg + " needs a value" : "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        // Steps over the value so that the loop goes on to the next option. The value is taken as
        // it stands, even if it begins with "--": in "--store --seed" the store's name is
        // "--seed", which is then refused.
        const std::string& value = args[++i];
        if (arg == "--now") {
            const std::optional<DateTime> now = SystemClock::ParseLocal(value);
            if (!now) {
                error = "option --now needs a local time YYYY-MM-DDTHH:MM, not '" + value + "'";
                return std::nullopt;
            }
            options.now = *now;
            haveNow = true;
        } else if (arg == "--level") {
            // Zero is a valid level. "-3" parses as an int, so the sign needs its own test.
            if (!ParseNumber(value, options.level) || options.level < 0) {
                error = "option --level needs a level number >= 0, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--store") {
            options.store = ParseStore(value);
            if (!options.store) {
                error = "option --store needs UNDEFINED, APP_STORE, GOOGLE_PLAY, CAFE_BAZAAR or MYKET, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--session-starts") {
            options.sessionStartsFile = value;
        } else if (arg == "--data-dir") {
            options.dataDir = value;
        } else if (arg == "--seed") {
            // The target is unsigned 32-bit, so from_chars itself refuses "-1" and 4294967296; no
            // range test is needed here.
            if (!ParseNumber(value, options.seed)) {
                error = "option --seed needs a number from 0 to 4294967295, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--assets") {
            options.assets = value;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // A separate flag is needed because a DateTime left at its initial value looks like any other
    // time.
    if (!haveNow) {
        error = "option --now is required";
        return std::nullopt;
    }
    return options;
}

// Appends to `starts` without clearing it, so main can add a file's times to those of the player's
// save. The first bad line ends the reading, with the earlier lines already appended.
bool ReadSessionStarts(const fs::path& file, std::vector<DateTime>& starts, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts blank lines as well, so that the number in an error message matches the line in
        // the file.
        ++lineNumber;
        // getline removes only the line feed, so a file with Windows line ends leaves a carriage
        // return that would spoil the parsing. A line holding nothing else becomes empty and is
        // skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::optional<DateTime> start = SystemClock::ParseLocal(line);
        if (!start) {
            error = file.string() + ":" + std::to_string(lineNumber) + ": not a local time YYYY-MM-DDTHH:MM[:SS]: '" + line + "'";
            return false;
        }
        starts.push_back(*start);
    }
    return true;
}

}  // namespace

// Gathers the inputs in order of dependence: options, rules, store, the player's saved state,
// extra session starts. Then it plans, merges the plan with what is already pending and prints.
// Each failure returns before the first JSON line, so standard output holds no partial plan;
// messages go to standard error with exit code 1.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for only as the first argument, ahead of Parse, which would call it an unknown
    // command.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    auto fail = [](const std::string& message) {
        std::cerr << "blockfall-notifications: " << message << "\n" << USAGE;
        return 1;
    };
    std::string error;
    const std::optional<Options> options = Parse(args, error);
    if (!options) return fail(error);

    std::optional<NotificationConfig> config =
        NotificationConfig::Load(options->assets / "config" / NotificationConfig::FILE_NAME, error);
    if (!config) return fail(error);
    // The command line wins, then "targetStore" of AppConfig.json. UNDEFINED stays if that file
    // can't be read, isn't a JSON object or names no known store; none of these stops the run,
    // unlike a failed load of the notification rules.
    blockfall::Store store = blockfall::Store::UNDEFINED;
    if (options->store) {
        store = *options->store;
    } else if (std::optional<std::string> appConfig = engine::ReadFile(options->assets / "config" / "AppConfig.json")) {
        // With exceptions off, bad JSON gives a discarded value, for which is_object is false.
        // That test must come first, because value() throws on anything but an object.
        const nlohmann::json root = nlohmann::json::parse(*appConfig, nullptr, false);
        if (root.is_object() && root.value("targetStore", nlohmann::json()).is_string())
            store = ParseStore(root["targetStore"].get<std::string>()).value_or(blockfall::Store::UNDEFINED);
    }

    std::vector<DateTime> sessionStarts;
    std::vector<NotificationManager::Notification> pending;
    // Without --data-dir the content rotation starts from index 0 and seed 0, with nothing
    // pending.
    int contentIndex = 0;
    int contentSeed = 0;
    nlohmann::json packageState;
    if (!options->dataDir.empty()) {
        const fs::path file = options->dataDir / blockfall::GameSave::SAVES_FOLDER / NotificationManager::SAVE_FILE_NAME;
        const std::optional<std::string> bytes = engine::ReadFile(file);
        // A named player folder must have its save, whereas the platform's state file further down
        // may be missing.
        if (!bytes) return fail(file.string() + ": cannot be read");
        // Keeps the engine's log lines off standard error; read problems are taken from the save
        // itself below.
        engine::Log::SetStderrEnabled(false);
        blockfall::GameSave save(blockfall::SaveBytes(bytes->begin(), bytes->end()), file.string());
        const NotificationManager::SaveData data = NotificationManager::SaveData::Read(save);
        // Has to follow Read, which is what meets the errors, and to precede any use of `data`.
        if (!save.GetReadErrors().empty()) return fail(save.GetReadErrors().front());
        for (int64_t start : data.sessionStarts) sessionStarts.push_back(NotificationManager::FromBinary(start));
        for (const auto& entry : data.notifications) {
            const DateTime time = NotificationManager::FromBinary(entry.dateTime);
            // Keeps what still lies ahead of --now: at 12:00 an entry for 12:00 is dropped and one
            // for 12:01 stays. The type is tested as a number before the cast, so no other value
            // gets into the enum.
            if (time > options->now && (entry.type == 0 || entry.type == 1))
                pending.push_back({static_cast<NotificationManager::Type>(entry.type), entry.id, time, entry.contextId,
                                   entry.contentId});
        }
        contentIndex = data.contentIndex;
        contentSeed = data.contentSeed;
        if (std::optional<std::string> state =
                engine::ReadFile(options->dataDir / sdk::notifications::LocalNotifications::STATE_FILE))
            packageState = nlohmann::json::parse(*state, nullptr, false);
    }
    // Adds to the session starts of --data-dir when both options are given, rather than replacing
    // them.
    if (!options->sessionStartsFile.empty() && !ReadSessionStarts(options->sessionStartsFile, sessionStarts, error))
        return fail(error);

    // The same seed with the same inputs gives the same draws. `inputs` holds only its address, so
    // the generator must live until planning is over.
    blockfall::KRandom::Generator random(options->seed);
    NotificationConfig::RuleInputs inputs;
    inputs.now = options->now;
    inputs.store = store;
    inputs.sessionStarts = sessionStarts;
    inputs.random = &random;
    // Built from the filtered list, so entries already past at --now don't reach the planner as
    // taken times.
    std::vector<DateTime> taken;
    for (const auto& n : pending) taken.push_back(n.dateTime);
    const std::vector<blockfall::PlannedNotification> plan = blockfall::PlanStandardNotifications(
        *config, inputs, config->GetLimit(options->level), taken, contentIndex, contentSeed);

    // The time is kept beside the JSON so that sorting compares DateTime values, not text.
    // ordered_json keeps the fields in the order they are added; plain json would sort them by
    // name.
    struct Line {
        DateTime time;
        nlohmann::ordered_json json;
    };
    std::vector<Line> lines;
    auto add = [&](DateTime time, std::string_view type, const std::string& contextId, const std::string& contentId,
                   const std::string& title, const std::string& text) {
        lines.push_back({time,
                         {{"time", SystemClock::FormatLocal(time)},
                          {"type", type},
                          {"contextId", contextId},
                          {"contentId", contentId},
                          {"title", title},
                          {"text", text}}});
    };
    for (const auto& n : pending) {
        // The texts of a pending notification are known only to the platform's list.
        std::string title, text;
        // Null (no state read) and discarded (bad JSON) both fail this test and leave title and
        // text empty. The search doesn't stop at a match, so of several entries with the same id
        // the last one counts.
        if (packageState.is_object())
            for (const nlohmann::json& entry : packageState.value("pending", nlohmann::json::array()))
                if (entry.is_object() && entry.value("id", -1) == n.id) {
                    title = entry.value("title", "");
                    text = entry.value("text", "");
                }
        add(n.dateTime, NotificationManager::TypeName(n.type), n.contextId, n.contentId, title, text);
    }
    for (const auto& planned : plan)
        add(planned.dateTime, "STANDARD", planned.contextId, planned.content.id, planned.content.title, planned.content.text);
    // Stable, so at equal times pending notifications, added first, come before newly planned
    // ones.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.time < b.time; });
    // dump() without an indent writes no line breaks and escapes those inside strings, so a text
    // of several lines still takes one output line.
    for (const Line& line : lines) std::cout << line.json.dump() << "\n";
    return 0;
}
