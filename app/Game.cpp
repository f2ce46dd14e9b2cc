#include "app/Game.h"

#include <ostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/BotPlayer.h"
#include "app/CutOutMask.h"
#include "app/MenuNavigator.h"
#include "app/MetaPlayer.h"
#include "app/TerminationSignal.h"
#include "engine/audio/AudioDevice.h"
#include "app/Scenes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Log.h"
#include "engine/files/DataFolderLock.h"
#include "engine/files/Files.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/features/idle/Idle.h"
#include "src/progression/LevelManager.h"
#include "src/devtools/DebugConsole.h"
#include "src/gameplay/GameManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/persistence/Preferences.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/notifications/NotificationManagerInternal.h"
#include "src/services/crosspromo/TesselConfig.h"
#include "src/services/gamesservice/GamesServiceManager.h"
#include "src/services/gamesservice/GamesServiceSaveManager.h"

namespace blockfall {

#ifndef BLOCKFALL_SOURCE_ASSETS
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

Game::Game(const CommandLine& commandLine, std::ostream* trace) : options(commandLine), traceOut(trace) {
    const std::filesystem::path assets = options.assetsDir.empty() ? BLOCKFALL_SOURCE_ASSETS : options.assetsDir;
    engine::Paths paths = engine::Paths::Defaults(assets);
    if (!options.dataDir.empty()) {
        paths.persistentData = options.dataDir;
        paths.config = std::filesystem::path(options.dataDir) / "config";
    }
    if (!options.configDir.empty()) paths.config = options.configDir;
    // Before anything is read or written there: a second game on the same folders stops here.
    if (!LockFolders(paths)) return;
    engine::Paths::SetCurrent(paths);
    if (options.seed) KRandom::Seed(*options.seed);
    Preferences::UseStoreFile(paths.config / engine::KeyValueStore::FILE_NAME);
    Analytics::SetOverrides({options.remoteConfigFile, options.remoteConfigDelay, options.remoteConfigNever});
    AdProviderInterface::SetSdkOverrides(options.adsSdk);
    NotificationManager::Internal::SetSdkOverrides(options.notificationsSdk);
    NotificationManager::Internal::SetRespondedId(options.fromNotification.value_or(-1));
    if (options.now) {
        const SystemClock::LocalTime start = *SystemClock::ParseLocal(*options.now);
        // The machine's zone at that moment, so local and UTC times still agree with the desktop's.
        const SystemClock::UtcTime utc = SystemClock::Current().ToUtc(start);
        wallClock = std::make_unique<ManualClock>();
        wallClock->SetLocalTime(start);
        wallClock->SetUtcOffset(std::chrono::duration_cast<std::chrono::minutes>(start.time_since_epoch() - utc.time_since_epoch()));
    }
    TesselConfig::serverOverride = options.crosspromoServer;
    GamesServiceManager::SetServiceOverrides(options.gamesService, options.cloudDir);

    // A missing file means the assets folder is wrong and nothing else would load either; a bad
    // field is logged and the built-in configuration used, as for every other configuration file.
    const std::filesystem::path appConfigFile = assets / "config" / "AppConfig.json";
    std::optional<AppConfig> loaded = AppConfig::Load(appConfigFile, error);
    std::error_code missing;
    if (!loaded && !std::filesystem::is_regular_file(appConfigFile, missing)) return;
    if (loaded) {
        config = *loaded;
    } else {
        engine::Log::Error(error + "; using the built-in application configuration", "App");
        error.clear();
    }
    if (!options.consoleCommands.empty() && !DebugConsole::IsAvailable()) {
        error = "this build has no developer console (configure with -DBLOCKFALL_DEVTOOLS=ON)";
        return;
    }

    // Bots, tests and benchmarks stay silent, and don't trip over a machine with no sound card.
    engine::AudioDevice::PreferSilentDriver(options.headless);
    world = std::make_unique<engine::World>();
    world->GetInput().SetSource(&scriptedInput);
    RegisterScenes(*world, config);
    world->GetExtension<engine::Screen>().SetMaxAspect(config.maxPlayAreaAspect);
    world->GetExtension<engine::Screen>().FitWindow(options.width, options.height);
    if (!options.headless || !options.screenshot.empty() || !options.record.empty()) {
        engine::PlatformSettings settings;
        settings.width = options.width;
        settings.height = options.height;
        settings.offscreen = options.headless;
        settings.icon = assets / WINDOW_ICON_FILE;
        platform = engine::Platform::Open(*world, settings, error);
        if (!platform) return;
        // Headless screenshots draw only the last frame.
        if (options.headless) platform->GetRenderSystem().SetEnabled(false);
        // The bot drives the pointer even in a window, so a watcher sees its real input.
        if (options.bot) world->GetInput().SetSource(&scriptedInput);
        if (!options.record.empty()) {
            const engine::Screen& screen = world->GetExtension<engine::Screen>();
            recorder = engine::VideoRecorder::Open(options.record, screen.GetWidth(), screen.GetHeight(),
                                                   options.recordFps, error);
            if (!recorder) {
                error = "--record " + options.record + ": " + error;
                return;
            }
        }
    }
    ApplySafeArea();
    world->LoadScene(SceneTransitionManager::STARTUP_SCENE_NAME);
    InstallTrace();
    ready = true;
}

Game::~Game() { FinishRecording(); }

void Game::ApplySafeArea() {
    if (!options.safeArea) return;
    // The screen's size as drawn: a window's drawable area may differ from the size asked for.
    const engine::Vec2 screen = world->GetExtension<engine::Screen>().GetSize();
    const float top = static_cast<float>(options.safeArea->top);
    const float bottom = static_cast<float>(options.safeArea->bottom);
    world->GetExtension<engine::UiSystem>().SetSafeArea({engine::Vec2(0.0f, bottom), engine::Vec2(screen.x, screen.y - top)});
    CutOutMask::Build(*world, options.safeArea->top, options.safeArea->bottom);
}

namespace {

// Whether `inner` is `outer` or lies somewhere under it (by path, links resolved as far as they exist).
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(std::filesystem::absolute(inner, ec), ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(std::filesystem::absolute(outer, ec), ec);
    const std::filesystem::path relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool Game::LockFolders(const engine::Paths& paths) {
    using engine::DataFolderLock;
    DataFolderLock::Outcome outcome = DataFolderLock::Outcome::FAILED;
    dataFolderLock = DataFolderLock::Acquire(paths.persistentData, "data folder", outcome, error);
    if (dataFolderLock && !IsWithin(paths.config, paths.persistentData)) {
        configFolderLock = DataFolderLock::Acquire(paths.config, "settings folder", outcome, error);
        if (!configFolderLock) dataFolderLock.reset();
    }
    folderInUse = outcome == DataFolderLock::Outcome::HELD_ELSEWHERE;
    return dataFolderLock != nullptr;
}

void Game::InstallTrace() {
    if (!options.traceEvents || !traceOut || !EventManager::instance) return;
    const bool traceTick = options.traceTick;
    engine::World* tracedWorld = world.get();
    std::ostream* out = traceOut;
    EventManager::instance->SetTraceSink(
        [tracedWorld, out, traceTick](std::string_view name, const nlohmann::ordered_json* fields) {
            if (!traceTick && name == Events::Core::Tick::NAME) return;
            nlohmann::ordered_json line;
            line["frame"] = tracedWorld->GetTime().frameCount;
            line["event"] = name;
            if (fields)
                for (const auto& [key, value] : fields->items()) line[key] = value;
            *out << line.dump() << '\n';
            out->flush();
        });
}

void Game::RunFrame(float deltaSeconds) {
    if (wallClock) wallClock->Advance(std::chrono::duration<double>(deltaSeconds));
    // Headless, only the frames that go into the video are drawn.
    const bool due = recorder && RecordingDue(deltaSeconds);
    engine::RenderSystem* renderer = due ? &platform->GetRenderSystem() : nullptr;
    const bool drawnAnyway = renderer && renderer->IsEnabled();
    if (renderer && !drawnAnyway) renderer->SetEnabled(true);
    world->RunFrame(deltaSeconds);
    if (recorder) {
        recordClock += deltaSeconds;
        if (due) RecordFrame();
    }
    if (renderer && !drawnAnyway) renderer->SetEnabled(false);
    RunPendingConsoleCommands();
}

bool Game::RecordingDue(float deltaSeconds) const {
    return static_cast<double>(recorder->GetFrameCount()) / recorder->GetFps() <= recordClock + deltaSeconds;
}

void Game::RecordFrame() {
    int width = 0, height = 0;
    if (!platform->GetRenderSystem().ReadLastFrame(recordedFrame, width, height)) return;
    if (width != recorder->GetWidth() || height != recorder->GetHeight()) {
        // The window changed shape: the video keeps its size, and this frame is left out.
        return;
    }
    // A slow frame in a window is held for as long as it lasted, so the video keeps real time.
    while (static_cast<double>(recorder->GetFrameCount()) / recorder->GetFps() <= recordClock)
        if (!recorder->AddFrame(recordedFrame)) break;
}

void Game::FinishRecording() {
    if (!recorder || recordingFinished) return;
    recordingFinished = true;
    if (!recorder->Finish()) engine::Log::Error("--record " + options.record + ": the video could not be finished");
    engine::Log::Info("Recorded " + options.record);
}

bool Game::StopRequested() const {
    return world->GetInput().QuitRequested() || TerminationSignal::Requested();
}

void Game::RunPendingConsoleCommands() {
    if (options.consoleCommands.empty()) return;
    const SceneTransitionManager* transitions = SceneTransitionManager::instance;
    if (!transitions || transitions->IsTransitioning() ||
        transitions->GetCurrentScene() != SceneTransitionManager::Scene::GAME)
        return;
    std::vector<std::string> commands;
    commands.swap(options.consoleCommands);
    for (const std::string& command : commands) DebugConsole::Execute(command);
}

void Game::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

bool Game::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        RunFrame();
    }
    return done();
}

int Game::Run(std::ostream& out) {
    const int status = RunUntilStopped(out);
    // No frames come after this: the last progress goes up to the cloud now or not at all.
    if (GamesServiceSaveManager::instance) GamesServiceSaveManager::instance->FlushUploads();
    return status;
}

int Game::RunUntilStopped(std::ostream& out) {
    const bool windowed = HasWindow();
    auto frameDelta = [&] { return windowed ? platform->WaitForNextFrame() : HEADLESS_FRAME_DELTA; };
    bool lastFrameDrawn = false;
    auto lastFrameComing = [&](long frame) {
        if (platform && options.headless && options.frames && frame + 1 == *options.frames) {
            platform->GetRenderSystem().SetEnabled(true);
            lastFrameDrawn = true;
        }
    };
    if (options.bot) {
        BotPlayer bot(*this);
        if (options.meta) bot.onMetaAction = [&out](const nlohmann::ordered_json& line) { out << line.dump() << std::endl; };
        const int attempts = options.challenges > 0 ? options.challenges : options.levels;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const BotPlayer::LevelResult result = options.challenges > 0 ? bot.PlayChallenge() : bot.PlayLevel();
            out << result.ToJson().dump() << std::endl;
            // A visit to the chest room already led on to the next level.
            if (options.meta && result.result == "WON" && !bot.VisitedChestRoom()) {
                // The meta-game between levels: a skin when the gems cover a page, the free spin, then
                // the island.
                MetaPlayer meta(*this);
                if (std::optional<nlohmann::ordered_json> bought = meta.AfterWin()) out << bought->dump() << std::endl;
                if (std::optional<nlohmann::ordered_json> spun = meta.SpinRoulette()) out << spun->dump() << std::endl;
                for (const nlohmann::ordered_json& action : bot.VisitIsland()) out << action.dump() << std::endl;
            }
            if (StopRequested()) break;
        }
    } else {
        long frame = 0;
        if (!options.open.empty()) {
            // The frames spent reaching the screen count towards --frames.
            const long before = world->GetTime().frameCount;
            if (!MenuNavigator(*this).OpenFromStartMenu(options.open, error)) {
                error = "--open " + options.open + ": " + error;
                return 1;
            }
            frame = world->GetTime().frameCount - before;
        }
        while (!options.frames || frame < *options.frames) {
            lastFrameComing(frame);
            RunFrame(frameDelta());
            ++frame;
            // A back key no screen took sends the game to the background, as on a phone.
            if (GameManager* manager = GameManager::instance; manager && manager->backgroundRequested) {
                manager->backgroundRequested = false;
                if (windowed) platform->GetWindow().Minimize();
            }
            if (StopRequested()) break;
        }
    }
    FinishRecording();
    if (!options.screenshot.empty()) {
        if (!platform) return 1;
        if (!lastFrameDrawn) {
            platform->GetRenderSystem().SetEnabled(true);
            RunFrame(HEADLESS_FRAME_DELTA);
        }
        if (!platform->GetRenderSystem().SaveScreenshot(options.screenshot)) {
            error = "the screenshot " + options.screenshot + " could not be written";
            return 1;
        }
    }
    return error.empty() ? 0 : 1;
}

}  // namespace blockfall
