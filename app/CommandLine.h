#pragma once
// The program's options.
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct CommandLine {
    bool headless = false;
    std::optional<long> frames;  // stop after this many frames
    std::optional<unsigned> seed;
    std::string dataDir;
    std::string configDir;
    std::string assetsDir;
    bool traceEvents = false;
    bool traceTick = false;
    std::string remoteConfigFile;            // analytics remote configuration in place of the shipped one
    std::optional<float> remoteConfigDelay;  // seconds until remote configuration arrives
    bool remoteConfigNever = false;          // remote configuration never arrives
    std::vector<std::string> adsSdk;         // "key=value" over the ads SDK stand-in's AdsSdk.json
    std::vector<std::string> notificationsSdk;  // "key=value" over the notifications stand-in's NotificationsSdk.json
    std::optional<std::string> now;             // local wall-clock start, "YYYY-MM-DDTHH:MM[:SS]"
    std::optional<int> fromNotification;        // started by a tap on this notification
    std::string crosspromoServer;            // cross-promotion server in place of the configured ones (http on loopback allowed)
    std::vector<std::string> gamesService;   // "key=value" over the games-service stand-in's GamesService.json
    std::string cloudDir;                    // the games service's saved games (default beside the data folder)
    std::vector<std::string> consoleCommands;  // run once the game scene is up (developer builds)
    std::string screenshot;  // PNG of the last frame
    std::string record;      // video of every frame (MP4 and the other containers FFmpeg writes)
    int recordFps = 30;      // frames per second of the video
    bool bot = false;        // the built-in player plays
    int levels = 1;          // levels the built-in player plays
    int challenges = 0;      // with --bot: challenges to play through the challenges menu instead of levels
    std::string open;        // a screen opened from the start menu after start-up ("challenges")
    bool meta = false;       // with --bot, one JSON line per meta-game action too
    int width = 540;
    int height = 960;
    // Pixels of the screen's top and bottom edges hidden by cut-outs (a notch, a home bar): the
    // screens keep clear of them as on such a phone.
    struct SafeAreaInsets {
        int top = 0;
        int bottom = 0;
    };
    std::optional<SafeAreaInsets> safeArea;
    bool help = false;
    bool version = false;

    // Parses argv; on a bad option returns nullopt with `error` naming it.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
    // The screens --open knows, each reached through its start menu button.
    static constexpr const char* OPEN_SCREENS[] = {"challenges", "skins", "idle", "roulette", "chestroom"};
};

}  // namespace blockfall
