#include "app/Game.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "app/Scenes.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/core/EventManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/persistence/Preferences.h"
#include "src/services/analytics/Analytics.h"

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
    engine::Paths::SetCurrent(paths);
    Preferences::UseStoreFile(paths.config / engine::KeyValueStore::FILE_NAME);
    Analytics::SetOverrides({options.remoteConfigFile, options.remoteConfigDelay, options.remoteConfigNever});

    std::optional<AppConfig> loaded = AppConfig::Load(assets / "config" / "AppConfig.json", error);
    if (!loaded) return;
    config = *loaded;

    world = std::make_unique<engine::World>();
    world->GetInput().SetSource(&scriptedInput);
    RegisterScenes(*world, config);
    world->LoadScene(SceneTransitionManager::STARTUP_SCENE_NAME);
    InstallTrace();
    ready = true;
}

Game::~Game() = default;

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

void Game::RunFrame(float deltaSeconds) { world->RunFrame(deltaSeconds); }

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

int Game::Run() {
    long frame = 0;
    while (!options.frames || frame < *options.frames) {
        RunFrame();
        ++frame;
        if (world->GetInput().QuitRequested()) break;
    }
    return 0;
}

}  // namespace blockfall
