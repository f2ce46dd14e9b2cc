/*
 * Turns the argument list into a CommandLine in one pass from left to right. An option that takes
 * a value fetches it through two small helpers, and the first bad option or value ends the pass
 * with an error text and no result, so a half-filled object never gets out. Rules that tie two
 * options together wait until the loop has ended, so the order in which those options were given
 * doesn't matter. Overrides of SDK settings are tried on a throwaway settings object and kept as
 * text, which Game hands on to the services at start-up.
 */
#include "app/CommandLine.h"

#include "engine/net/HttpClient.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>

#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/notifications/NotificationsSdkSettings.h"
#include "src/core/SystemClock.h"
#include "sdk/gamesservice/GamesServiceSettings.h"

namespace blockfall {
namespace {

// Accepts the text only if the whole of it is one number that fits T. std::from_chars skips no
// leading spaces and takes no plus sign, so "", " 5", "+5" and "12abc" all fail, as does a value
// out of T's range. It also ignores the locale, so a float needs a dot as its decimal point.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The error code alone isn't enough: for "12abc" from_chars reports success with 12 and leaves
    // ptr at the "a". Comparing ptr with the end refuses such leftovers.
    return ec == std::errc() && ptr == end;
}

}  // namespace

// The defaults quoted here (540x960, 30 frames per second, 1 level) are typed by hand and repeat
// the member initialisers in the header, so a change there needs one here. An option added to
// Parse needs its own entry too.
std::string CommandLine::Usage() {
    return "Usage: blockfall [options]\n"
           "  --headless           run without a window; frames advance by a fixed 1/60 s\n"
           "  --frames N           stop after N frames\n"
           "  --seed N             seed the shared random generator\n"
           "  --data-dir DIR       persistent data folder (saves); the settings go to DIR/config\n"
           "  --config-dir DIR     folder of the settings store\n"
           "  --assets DIR         assets folder (configuration, StreamingAssets)\n"
           "  --trace-events       print every raised event as one JSON line on standard output\n"
           "  --trace-tick         with --trace-events, also print Events.Core.Tick\n"
           "  --remote-config FILE serve this JSON file as the analytics remote configuration\n"
           "  --remote-config-delay S|never\n"
           "                       seconds until remote configuration arrives (default from the settings), or never\n"
           "  --ads-sdk KEY=VALUE  override a field of the ads SDK stand-in's AdsSdk.json (repeatable), e.g.\n"
           "                       showOutcome=closed-early, fillRate=0, loadLatencySeconds=never\n"
           "  --notifications-sdk KEY=VALUE\n"
           "                       override a field of the notifications stand-in's NotificationsSdk.json\n"
           "                       (repeatable), e.g. grantAuthorization=false, refuseSchedule=true, desktop=false\n"
           "  --now YYYY-MM-DDTHH:MM[:SS]\n"
           "                       the local wall-clock time at start; it then moves on with the frames\n"
           "  --from-notification ID\n"
           "                       start as if the notification with this id had been tapped\n"
           "  --crosspromo-server URL\n"
           "                       ask this cross-promotion server (https, or http on a loopback address)\n"
           "  --games-service KEY=VALUE\n"
           "                       override a field of the games-service stand-in's GamesService.json\n"
           "                       (repeatable), e.g. signedIn=true, signIn=refused, neverAnswer=read\n"
           "  --cloud-dir DIR      folder of the games service's saved games, shared by the data folders\n"
           "                       that play on one account (default: blockfall-cloud beside the data folder)\n"
           "  --size WxH           window size in pixels (default 540x960)\n"
           "  --safe-area TOP,BOTTOM\n"
           "                       pixels at the top and bottom of the screen hidden by cut-outs, as on a\n"
           "                       notched phone (e.g. 80,40); the screens keep clear of them\n"
           "  --console \"COMMAND\"  run a developer console command once the level is up (repeatable)\n"
           "  --screenshot FILE    write the last frame as a PNG (renders offscreen with --headless)\n"
           "  --record FILE.mp4    encode what is drawn to a video, finished when the program stops\n"
           "                       (window close, SIGTERM, --frames, the end of --bot)\n"
           "  --record-fps N       frames per second of the video (default 30)\n"
           "  --bot                the built-in player plays, printing one JSON line per level\n"
           "  --levels N           with --bot, how many levels to play (default 1)\n"
           "  --challenges N       with --bot, play N challenges through the challenges menu instead\n"
           "  --open SCREEN        after start-up, tap the start menu's button of SCREEN\n"
           "                       (challenges, skins, idle, roulette),\n"
           "                       or open the chest room as the win screen does (chestroom; needs 3 keys)\n"
           "  --meta               with --bot, also use the meta-game (buy and wear skins, close the\n"
           "                       road map), printing one JSON line per action\n"
           "  --help               show this text\n"
           "  --version            show the version\n";
}

// Expects the arguments without the program's name, since the first element is already read as an
// option. When an option is repeated, a single value is overwritten by the later one, while the
// list options (the KEY=VALUE overrides and --console) collect each value in order. `error` is
// written only on failure; on success it keeps whatever the caller had in it.
std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, so "--frames -5" passes "-5" on to the
        // number check instead of treating it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // Moving the loop's own index makes the next round start after the value. `arg` still
            // refers to the option's element, so messages built later name the option and not its
            // value.
            out = args[++i];
            return true;
        };
        // A path given empty would fall back on the player's own folders and files: refused.
        auto path = [&](std::string& out) {
            // The error text is already set when this fails, so callers only have to return.
            if (!value(out)) return false;
            if (out.empty()) {
                error = "option " + arg + " needs a path, not an empty one";
                return false;
            }
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--frames") {
            // Parsed into a plain long first because from_chars can't write into an optional; the
            // member stays empty unless the option was given, which Game takes as no frame limit.
            // Zero is accepted and means that the main loop runs no frame.
            long frames = 0;
            if (!value(text)) return std::nullopt;
            if (!ParseNumber(text, frames) || frames < 0) {
                error = "option --frames needs a non-negative number, not '" + text + "'";
                return std::nullopt;
            }
            line.frames = frames;
        } else if (arg == "--seed") {
            unsigned seed = 0;
            if (!value(text)) return std::nullopt;
            // No sign check is needed here: for an unsigned type from_chars doesn't recognise a
            // minus sign, so "-1" fails to parse.
            if (!ParseNumber(text, seed)) {
                error = "option --seed needs a non-negative number, not '" + text + "'";
                return std::nullopt;
            }
            line.seed = seed;
        } else if (arg == "--data-dir") {
            if (!path(line.dataDir)) return std::nullopt;
        } else if (arg == "--config-dir") {
            if (!path(line.configDir)) return std::nullopt;
        } else if (arg == "--assets") {
            if (!path(line.assetsDir)) return std::nullopt;
        } else if (arg == "--trace-events") {
            line.traceEvents = true;
        } else if (arg == "--trace-tick") {
            line.traceTick = true;
        } else if (arg == "--remote-config") {
            if (!path(line.remoteConfigFile)) return std::nullopt;
        } else if (arg == "--remote-config-delay") {
            if (!value(text)) return std::nullopt;
            float seconds = 0.0f;
            // from_chars also reads "inf" and "nan" as floats, hence the isfinite test in the next
            // branch. A number clears an earlier "never", so giving "never" and then 2 ends with a
            // delay of 2 seconds.
            if (text == "never") {
                line.remoteConfigNever = true;
            } else if (ParseNumber(text, seconds) && std::isfinite(seconds) && seconds >= 0.0f) {
                line.remoteConfigDelay = seconds;
                line.remoteConfigNever = false;
            } else {
                error = "option --remote-config-delay needs seconds >= 0 or 'never', not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--crosspromo-server") {
            if (!value(line.crosspromoServer)) return std::nullopt;
            // An https URL may name any host; plain http passes only if the address is a loopback
            // one as well, so both tests inside the brackets must hold.
            if (!engine::net::IsHttpsUrl(line.crosspromoServer) &&
                !(engine::net::IsHttpUrl(line.crosspromoServer) && engine::net::IsLoopbackUrl(line.crosspromoServer))) {
                error = "option --crosspromo-server needs an https URL, or http on a loopback address, not '" +
                        line.crosspromoServer + "'";
                return std::nullopt;
            }
        } else if (arg == "--ads-sdk") {
            if (!value(text)) return std::nullopt;
            // A dry run: the object is thrown away, and only its verdict on the KEY=VALUE text
            // counts. It's new for each option, so every override is tested against the default
            // settings and not together with the earlier ones.
            sdk::ads::AdsSdkSettings check;
            std::string why;
            if (!check.Apply(text, why)) {
                error = "option --ads-sdk: " + why;
                return std::nullopt;
            }
            line.adsSdk.push_back(text);
        } else if (arg == "--notifications-sdk") {
            if (!value(text)) return std::nullopt;
            // The same dry run as for --ads-sdk, so that a bad override stops the program with a
            // message before any folder is locked or window opened.
            sdk::notifications::NotificationsSdkSettings check;
            std::string why;
            if (!check.Apply(text, why)) {
                error = "option --notifications-sdk: " + why;
                return std::nullopt;
            }
            line.notificationsSdk.push_back(text);
        } else if (arg == "--now") {
            if (!value(text)) return std::nullopt;
            // Game's constructor parses this text again and dereferences the result without
            // testing it, so only text that ParseLocal accepts may be stored.
            if (!SystemClock::ParseLocal(text)) {
                error = "option --now needs a local time YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, not '" + text + "'";
                return std::nullopt;
            }
            line.now = text;
        } else if (arg == "--from-notification") {
            int id = 0;
            if (!value(text)) return std::nullopt;
            // Negative ids are refused because Game passes -1 on when the option wasn't given.
            if (!ParseNumber(text, id) || id < 0) {
                error = "option --from-notification needs a notification id >= 0, not '" + text + "'";
                return std::nullopt;
            }
            line.fromNotification = id;
        } else if (arg == "--games-service") {
            if (!value(text)) return std::nullopt;
            // Apply puts its reason in `why`, and the option's name is added in front so the user
            // sees which argument it belongs to.
            sdk::gamesservice::GamesServiceSettings check;
            std::string why;
            if (!check.Apply(text, why)) {
                error = "option --games-service: " + why;
                return std::nullopt;
            }
            line.gamesService.push_back(text);
        } else if (arg == "--cloud-dir") {
            if (!value(line.cloudDir)) return std::nullopt;
        } else if (arg == "--size") {
            if (!value(text)) return std::nullopt;
            // Splits at the first 'x': "540x960" gives "540" and "960". In "540x960x2" the second
            // part is "960x2", which ParseNumber refuses, and a missing side leaves an empty text,
            // which fails too.
            const size_t x = text.find('x');
            if (x == std::string::npos || !ParseNumber(text.substr(0, x), line.width) ||
                !ParseNumber(text.substr(x + 1), line.height) || line.width <= 0 || line.height <= 0) {
                error = "option --size needs WIDTHxHEIGHT, not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--safe-area") {
            if (!value(text)) return std::nullopt;
            const size_t comma = text.find(',');
            // Filled locally and stored only once both numbers are good: "80,40" gives top 80 and
            // bottom 40. Whether they fit the screen can't be decided yet, because the height may
            // still change.
            SafeAreaInsets insets;
            if (comma == std::string::npos || !ParseNumber(text.substr(0, comma), insets.top) ||
                !ParseNumber(text.substr(comma + 1), insets.bottom) || insets.top < 0 || insets.bottom < 0) {
                error = "option --safe-area needs TOP,BOTTOM in whole pixels >= 0, not '" + text + "'";
                return std::nullopt;
            }
            line.safeArea = insets;
        } else if (arg == "--console") {
            if (!value(text)) return std::nullopt;
            // The command's text isn't checked here. Game refuses to start with any command if the
            // build has no developer console, and otherwise runs them in this order once the game
            // scene is up.
            line.consoleCommands.push_back(text);
        } else if (arg == "--screenshot") {
            if (!path(line.screenshot)) return std::nullopt;
        } else if (arg == "--bot") {
            line.bot = true;
        } else if (arg == "--meta") {
            line.meta = true;
        } else if (arg == "--record") {
            if (!value(line.record)) return std::nullopt;
        } else if (arg == "--record-fps") {
            if (!value(text)) return std::nullopt;
            // Zero must stay out, because Game divides the number of recorded frames by this rate
            // to find when the next one is due.
            if (!ParseNumber(text, line.recordFps) || line.recordFps < 1 || line.recordFps > 240) {
                error = "option --record-fps needs a number of frames per second from 1 to 240, not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--levels") {
            if (!value(text)) return std::nullopt;
            if (!ParseNumber(text, line.levels) || line.levels < 1) {
                error = "option --levels needs a positive number, not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--challenges") {
            if (!value(text)) return std::nullopt;
            // At least 1, because 0 stands for "not given": Game plays challenges instead of
            // levels as soon as this is above 0.
            if (!ParseNumber(text, line.challenges) || line.challenges < 1) {
                error = "option --challenges needs a positive number, not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--open") {
            if (!value(line.open)) return std::nullopt;
            // line.open is a std::string, so find compares the characters and not the pointers in
            // OPEN_SCREENS; the match is exact, including case. The message below lists the names
            // by hand and has to follow that array.
            if (std::find(std::begin(OPEN_SCREENS), std::end(OPEN_SCREENS), line.open) == std::end(OPEN_SCREENS)) {
                error = "option --open knows the screens: challenges, skins, idle, roulette, chestroom, not '" + line.open + "'";
                return std::nullopt;
            }
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so "--help" followed by an unknown option still ends in
            // an error.
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else {
            // Stray words land here as well, and so does "--frames=10", since an option and its
            // value must be separate arguments.
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // Tested after the loop so that "--meta --bot" is as good as "--bot --meta".
    if (line.meta && !line.bot) {
        error = "option --meta needs --bot";
        return std::nullopt;
    }
    // Checked once every option is read: --size may come after --safe-area.
    if (line.safeArea && static_cast<long long>(line.safeArea->top) + line.safeArea->bottom >= line.height) {
        // The sum is made in long long because two large int values could overflow. With a height
        // of 960, "80,40" hides 120 pixels and passes, while "500,460" hides exactly 960 and is
        // refused.
        error = "option --safe-area leaves no screen: " + std::to_string(line.safeArea->top) + " + " +
                std::to_string(line.safeArea->bottom) + " pixels of cut-outs on a screen " +
                std::to_string(line.height) + " pixels high";
        return std::nullopt;
    }
    if (line.challenges > 0 && !line.bot) {
        error = "option --challenges needs --bot";
        return std::nullopt;
    }
    // Game::RunUntilStopped looks at `open` only when the bot isn't playing, so the pair is
    // refused rather than half obeyed.
    if (!line.open.empty() && line.bot) {
        error = "option --open cannot be used with --bot";
        return std::nullopt;
    }
    return line;
}

}  // namespace blockfall
