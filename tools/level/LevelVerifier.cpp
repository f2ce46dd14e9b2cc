/*
 * Plays levels in a real headless game and turns each play into one JSON line, or takes a picture
 * of a level. A VerifyTarget, built from a file name or from the shipped counts, goes to a
 * LevelSession, which sets up a game with its own scratch folder and brings it to the wanted
 * level. VerifyLevel then lets a BotPlayer play while ErrorLines and LethalWatch gather clues for
 * the reason of a loss. VerifyAll runs VerifyLevel for a list of targets, in this process or in
 * forked children, and reports in target order. The game's managers are reached through one static
 * instance each, so a process can hold only one session at a time.
 */
#include "tools/level/LevelVerifier.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "app/BotPlayer.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"
#include "src/levels/LevelFormat.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/ProgressionConfig.h"
#include "tools/level/LevelSource.h"

namespace blockfall::leveltools {
namespace {

namespace fs = std::filesystem;

// Comes to 1800 frames. Start and WaitUntilBuilt each get the full allowance, so a slow start-up
// does not shorten the wait for the level.
constexpr int START_UP_FRAME_LIMIT = 60 * 30;  // frames for start-up and for a jump to another level
constexpr int PROGRESS_BAR_WIDTH = 30;         // characters

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "blockfall-level-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, which is why the pattern is a
        // writable string. On failure the path stays empty, and both IsValid and the destructor
        // rely on that.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool IsValid() const { return !path.empty(); }
    const fs::path& Path() const { return path; }

private:
    fs::path path;
};

// Challenges are started through ChallengeSource; until the challenges manager is part of the game,
// this stands in for it, so a challenge level is played under challenge rules (no gems, failing at
// the first lethal block).
class StandInChallenges final : public ChallengeSource {
public:
    StandInChallenges() {
        // Takes the shared slot only when nothing holds it yet, so a challenge source that is
        // already registered keeps its place.
        if (!instance) instance = this;
    }
    int GetActiveChallengeIndex() const override { return active; }
    // The index is stored before the restart, so the scene that comes up already sees the
    // challenge as active. An index of -1 means no challenge is running.
    void StartChallenge(int index) override {
        active = index;
        if (SceneTransitionManager* transitions = SceneTransitionManager::instance) transitions->RestartGameScene();
    }

private:
    int active = -1;
};

// Error lines of the game's log while a level is played, kept for the report.
class ErrorLines {
public:
    ErrorLines() {
        sink = engine::Log::AddSink([this](const engine::LogEntry& entry) {
            // Keeps the first three messages at Error level or above. The earliest ones are
            // usually nearest to the cause, and the limit keeps the report line short.
            if (entry.level >= engine::LogLevel::Error && lines.size() < 3) lines.push_back(entry.message);
        });
    }
    // The sink captured this object's address, so it has to be gone before the lines it writes to.
    ~ErrorLines() { engine::Log::RemoveSink(sink); }
    std::vector<std::string> lines;

private:
    int sink;
};

// One fresh game (its own data folder, the level file in its slot) started on the target's level.
class LevelSession {
public:
    // Prepares the game without running a frame. Any failure sets the error and returns early, in
    // some cases with no game made, so a caller has to go through Start before it uses the
    // session.
    LevelSession(const VerifyTarget& target, const VerifyOptions& options, const std::string& screenshot = {},
                 std::optional<long> frames = std::nullopt)
        : target(target) {
        if (!scratch.IsValid()) {
            error = "no temporary folder could be made";
            return;
        }
        fs::path streaming = options.assets / "StreamingAssets";
        if (target.file) {
            // The shipped set around the file under test, so start-up finds the levels it expects.
            streaming = scratch.Path() / "StreamingAssets";
            std::error_code ec;
            // The set is copied so that the slot can be overwritten in the scratch folder, while
            // the folder in options.assets stays as it is. Without a file under test nothing is
            // copied and the shipped folder is read directly.
            fs::copy(options.assets / "StreamingAssets", streaming, fs::copy_options::recursive, ec);
            const fs::path slot =
                streaming / *LevelFormat::GetSerializedLevelAddress(static_cast<int>(target.type), target.number);
            fs::create_directories(slot.parent_path(), ec);
            if (!fs::copy_file(*target.file, slot, fs::copy_options::overwrite_existing, ec)) {
                error = target.file->string() + " cannot be read: " + ec.message();
                return;
            }
        }
        CommandLine line;
        line.headless = true;
        // The data folder lies in the scratch folder, so no saved progress from an earlier play or
        // from the user's own game can reach this one.
        line.dataDir = (scratch.Path() / "data").string();
        line.assetsDir = options.assets.string();
        line.screenshot = screenshot;
        line.frames = frames;
        line.seed = options.seed;
        game = std::make_unique<Game>(line);
        if (!game->IsReady()) {
            error = game->Error();
            return;
        }
        // Only the streaming folder is redirected, and the other current paths are kept. This has
        // to happen before Start runs the first frames, since those load levels.
        engine::Paths paths = engine::Paths::Current();
        paths.streamingAssets = streaming;
        engine::Paths::SetCurrent(paths);
    }

    // Runs start-up and jumps to the target's level; false and `error` when that fails.
    bool Start() {
        if (!game || !error.empty()) return false;
        auto loaded = [] {
            const SceneTransitionManager* transitions = SceneTransitionManager::instance;
            return transitions && transitions->GetSceneLoadProgress() >= 1.0f && !transitions->IsTransitioning() &&
                   LevelManager::instance;
        };
        if (!game->RunUntil(loaded, START_UP_FRAME_LIMIT)) {
            error = "the game did not finish starting up";
            return false;
        }
        // A fresh start plays common level 1; every other level is a jump, as the console's.
        if (target.type != LevelType::COMMON || target.number != 1) {
            // Common and bonus levels are passed by their 1-based number, challenges by a 0-based
            // index: challenge 3 is passed as 2.
            LevelManager::instance->OverrideLevel(
                target.type, target.type == LevelType::CHALLENGE ? target.number - 1 : target.number);
            // The jump needs a moment to begin. Without this wait the old level would still be
            // standing with no transition running, and WaitUntilBuilt could take it for the new
            // one.
            if (!game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10)) {
                error = "the jump to the level did not start";
                return false;
            }
        }
        return true;
    }

    // Runs until the level stands ready for the first touch.
    bool WaitUntilBuilt() {
        auto ready = [] {
            const SceneTransitionManager* transitions = SceneTransitionManager::instance;
            const EnvironmentController* environment = EnvironmentController::instance;
            // All conditions are needed together: the transition is over, the environment has
            // finished building and the game waits for the first touch. On a timeout this returns
            // false without setting the error, so the caller has to supply its own message.
            return transitions && !transitions->IsTransitioning() && environment && !environment->IsBuilding() &&
                   GameManager::instance && GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY;
        };
        return game->RunUntil(ready, START_UP_FRAME_LIMIT);
    }

    // The level that is loaded is the one asked for.
    bool IsOnTarget() const {
        const LevelManager* levels = LevelManager::instance;
        return levels && levels->loadedLevelType == static_cast<int>(target.type) &&
               levels->loadedRetargetedLevelNumber == target.number;
    }

    // Valid only after Start has returned true, because the game pointer is null when the set-up
    // failed early.
    Game& GetGame() { return *game; }
    std::string error;

private:
    VerifyTarget target;
    StandInChallenges challenges;  // before the game: it outlives it
    // Members are destroyed in reverse order, so the game goes first and its data folder is
    // removed only after that.
    ScratchFolder scratch;
    std::unique_ptr<Game> game;
};

nlohmann::ordered_json Line(const VerifyTarget& target) {
    nlohmann::ordered_json line;
    line["file"] = target.label;
    line["type"] = target.type;
    line["number"] = target.number;
    return line;
}

// Gives the same keys in the same order as a played level, with zero counts, so a reader of the
// report needs no special case for levels that were never played.
nlohmann::ordered_json Failure(const VerifyTarget& target, const std::string& result, const std::string& reason) {
    nlohmann::ordered_json line = Line(target);
    line["result"] = result;
    line["frames"] = 0;
    line["blocks"] = 0;
    line["gems"] = 0;
    line["key"] = false;
    line["reason"] = reason;
    return line;
}

void DrawProgress(size_t done, size_t total, const std::string& label) {
    // Integer division rounds down: 7 of 20 gives 30 * 7 / 20 = 10 filled characters. An empty
    // list would divide by zero, so it counts as a full bar.
    const int filled = total ? static_cast<int>(PROGRESS_BAR_WIDTH * done / total) : PROGRESS_BAR_WIDTH;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(PROGRESS_BAR_WIDTH, '.');
    // The carriage return draws over the previous bar, and padding the label to 60 characters
    // wipes what a longer one left behind. The newline comes only with the last step.
    std::fprintf(stderr, "\r[%s] %zu/%zu %-60s", bar.c_str(), done, total, label.c_str());
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool Won(const nlohmann::ordered_json& line) {
    return line.value("result", "") == "WON";
}

}  // namespace

VerifyTarget TargetForFile(const fs::path& file, std::optional<LevelType> type) {
    VerifyTarget target;
    target.label = file.string();
    target.file = file;
    const std::string name = file.filename().string();
    for (const auto& [prefix, kind] : {std::pair{"SerializedLevel", LevelType::COMMON},
                                       {"SerializedBonus", LevelType::BONUS},
                                       {"SerializedChallenge", LevelType::CHALLENGE}}) {
        const std::string start = prefix;
        // The name needs the prefix, at least one character after it and the ending ".lvl". For
        // "SerializedBonus0007.lvl" the prefix has 15 characters and the name 23, so the digits
        // are the 23 - 15 - 4 = 4 characters "0007", which give number 7.
        if (name.rfind(start, 0) != 0 || name.size() <= start.size() + 4 || name.substr(name.size() - 4) != ".lvl")
            continue;
        const std::string digits = name.substr(start.size(), name.size() - start.size() - 4);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
        target.type = kind;
        // Numbers start at 1, so a name with "0000" is played as number 1.
        target.number = std::max(1, std::atoi(digits.c_str()));
    }
    // A type that contradicts the name also makes its number meaningless, so bonus 7 played as
    // common goes into common slot 1. A type that agrees with the name keeps the number.
    if (type && *type != target.type) {
        target.type = *type;
        target.number = 1;
    }
    return target;
}

std::vector<VerifyTarget> ShippedTargets(const fs::path& assets, std::string& error) {
    constexpr int CHALLENGE_COUNT = 15;  // the challenges menu's fixed list
    std::optional<ProgressionConfig> config =
        ProgressionConfig::Load(assets / "config" / ProgressionConfig::FILE_NAME, error);
    // An empty list comes back with the error set by Load, so callers have to look at the error to
    // tell a failure from a set without levels.
    if (!config) return {};
    std::vector<VerifyTarget> targets;
    auto add = [&](LevelType type, int count) {
        for (int n = 1; n <= count; ++n) {
            VerifyTarget target;
            target.type = type;
            target.number = n;
            target.label = *LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), n);
            targets.push_back(target);
        }
    };
    add(LevelType::COMMON, config->commonLevelCount);
    add(LevelType::BONUS, config->bonusLevelCount);
    add(LevelType::CHALLENGE, CHALLENGE_COUNT);
    return targets;
}

namespace {

// Notes the first lethal block to wake up (the hole touched it), where it stood in the level and how
// far the opening was: the designer's clue when a level is lost.
class LethalWatch {
public:
    explicit LethalWatch(engine::World& world) : world(world) {
        // The hook holds this object's address and the destructor removes it through the world, so
        // the watch has to be destroyed before the game that owns the world.
        hook = world.AddHook(engine::FrameHook::END_OF_FRAME, [this] { Look(); });
    }
    ~LethalWatch() { world.RemoveHook(hook); }
    std::string seen;

private:
    void Look() {
        // Once something is noted later frames are skipped, so the text describes the first lethal
        // block that was found awake, not the last.
        if (!seen.empty() || !EnvironmentController::instance || !HoleController::instance) return;
        const engine::SceneObject* level = EnvironmentController::instance->GetCurrentLevelObject();
        if (!level || !GameManager::instance || GameManager::instance->GetState() != GameManager::State::PLAYING)
            return;
        for (CubeController* cube : world.FindObjectsOfType<CubeController>()) {
            if (cube->GetCubeType() != CubeType::LETHAL || !cube->IsAwoken()) continue;
            const engine::Vec3 at = cube->GetTransform().GetPosition();
            // Converted into the level object's own space, so a turn or shift of the whole level
            // does not change the printed coordinates.
            const engine::Vec3 local = level->GetTransform().InverseTransformPoint(at);
            const engine::Vec3 hole = HoleController::instance->GetTransform().GetPosition();
            char text[160];
            std::snprintf(text, sizeof text,
                          "; the lethal block at (%.1f, %.1f, %.1f) of the level woke %.2f units from the opening",
                          local.x, local.y, local.z, std::hypot(at.x - hole.x, at.z - hole.z));
            seen = text;
            return;
        }
    }
    engine::World& world;
    int hook;
};

}  // namespace

nlohmann::ordered_json VerifyLevel(const VerifyTarget& target, const VerifyOptions& options) {
    // The order of these locals matters. The log is watched before the session exists, so errors
    // during set-up are caught too, and the watch and the bot are destroyed before the game they
    // refer to.
    ErrorLines errors;
    LevelSession session(target, options);
    if (!session.Start()) return Failure(target, "NOT_BUILT", session.error);
    LethalWatch watch(session.GetGame().GetWorld());
    BotPlayer bot(session.GetGame());
    const BotPlayer::LevelResult result = bot.PlayLevel();
    nlohmann::ordered_json line = Line(target);
    line["result"] = result.result;
    line["frames"] = result.frames;
    line["blocks"] = result.blocks;
    line["gems"] = result.gems;
    line["key"] = result.key;
    std::string reason = result.reason;
    if (result.file != target.number) {
        // The file could not be built and the game moved on: nothing of what was played is this level's.
        line = Failure(target, "NOT_BUILT", "");
        reason = "file " + std::to_string(result.file) + " was played in place of " + std::to_string(target.number);
    }
    // Tests the line rather than the bot's result, because a level replaced above is already
    // marked NOT_BUILT and must keep that.
    if (line["result"] == "WON" && result.blocks == 0) {
        // Won without a block swallowed: the level holds nothing to play for.
        line["result"] = "NOTHING_TO_SWALLOW";
        reason = "the level was won without a normal block to swallow";
    }
    if (line["result"] != "WON") {
        // The lethal block's clue is added only when the wanted level was played, since otherwise
        // it would describe a block of another level.
        if (result.file == target.number) reason += watch.seen;
        for (const std::string& message : errors.lines) reason += "; log: " + message;
        line["reason"] = reason;
    }
    return line;
}

int VerifyAll(const std::vector<VerifyTarget>& targets, const VerifyOptions& options, std::ostream& out) {
    bool allWon = true;
    size_t done = 0;
    auto report = [&](const nlohmann::ordered_json& line, const VerifyTarget& target) {
        // Written and flushed line by line, so a reader of the output sees each result as soon as
        // it is reported.
        out << line.dump() << std::endl;
        allWon = allWon && Won(line);
        if (options.progress) DrawProgress(++done, targets.size(), target.label);
    };
    // Quiet while playing: the game's own log would bury the report.
    engine::Log::SetStderrEnabled(false);
    if (options.progress) DrawProgress(0, targets.size(), "");
    if (options.jobs <= 1) {
        for (const VerifyTarget& target : targets) report(VerifyLevel(target, options), target);
        engine::Log::SetStderrEnabled(true);
        return allWon ? 0 : 1;
    }
    // Several levels at once, each in a child process: the game's managers are one per process.
    ScratchFolder results;
    if (!results.IsValid()) {
        engine::Log::SetStderrEnabled(true);
        std::cerr << "blockfall-level: no temporary folder could be made\n";
        return 1;
    }
    std::map<pid_t, size_t> running;
    // Children finish in any order, but lines are printed in target order. When target 2 ends
    // before target 0, its line waits in its slot until 0 and 1 have been reported.
    std::vector<std::optional<nlohmann::ordered_json>> lines(targets.size());
    size_t next = 0, printed = 0;
    auto resultFile = [&](size_t index) { return results.Path() / (std::to_string(index) + ".json"); };
    while (printed < targets.size()) {
        while (next < targets.size() && static_cast<int>(running.size()) < options.jobs) {
            // A forked child inherits unwritten buffers, and the same text could then come out
            // twice. Both the stream and the C library's files are emptied first.
            out.flush();
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // a stopped verify leaves no players behind
                const nlohmann::ordered_json line = VerifyLevel(targets[next], options);
                // The temporary stream is closed at the end of this statement, so the result is
                // fully on disk before the process ends.
                std::ofstream(resultFile(next)) << line.dump();
                // Leaves without running destructors. A normal return would destroy the child's
                // copy of the results folder object and so delete the folder the parent and the
                // other children still use.
                std::_Exit(0);
            }
            if (child < 0) {
                lines[next] = Failure(targets[next], "NOT_BUILT", "no process could be started for the level");
            } else {
                running[child] = next;
            }
            ++next;
        }
        // When no child could be started there is nothing to wait for, and the failure lines
        // stored above are simply printed below.
        if (!running.empty()) {
            int status = 0;
            const pid_t finished = waitpid(-1, &status, 0);
            // A process id that is not in the map, or -1 from an interrupted wait, changes
            // nothing, and the outer loop comes round again.
            if (auto it = running.find(finished); it != running.end()) {
                const size_t index = it->second;
                running.erase(it);
                const std::optional<std::string> text = engine::ReadFile(resultFile(index));
                // Parsing without exceptions gives a value that is not an object when the text is
                // broken, and a missing file gives null. Both fail the is_object test and end up
                // as CRASHED.
                const nlohmann::ordered_json parsed =
                    text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && parsed.is_object())
                    lines[index] = parsed;
                else
                    lines[index] =
                        Failure(targets[index], "CRASHED",
                                WIFSIGNALED(status) ? "the player stopped on signal " + std::to_string(WTERMSIG(status))
                                                    : "the player stopped without a result");
            }
        }
        while (printed < targets.size() && lines[printed]) {
            report(*lines[printed], targets[printed]);
            ++printed;
        }
    }
    engine::Log::SetStderrEnabled(true);
    return allWon ? 0 : 1;
}

bool ScreenshotLevel(const VerifyTarget& target, const VerifyOptions& options, const fs::path& png, int frames,
                     std::string& error) {
    // The picture's path and the frame count go into the game's command line here, and take effect
    // in the Run call at the end.
    LevelSession session(target, options, png.string(), frames);
    if (!session.Start() || !session.WaitUntilBuilt()) {
        error = session.error.empty() ? "the level did not become playable" : session.error;
        return false;
    }
    // The game may move on to another level when a file cannot be built, and a picture of that one
    // would be misleading.
    if (!session.IsOnTarget()) {
        error = "another level was loaded in place of the one asked for";
        return false;
    }
    std::ostringstream ignored;
    if (session.GetGame().Run(ignored) != 0) {
        error = session.GetGame().Error();
        return false;
    }
    return true;
}

}  // namespace blockfall::leveltools
