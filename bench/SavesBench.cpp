// "saves": the main-thread cost of saving (queueing one file, and the burst of saves a won level
// makes), and how many files per second the writer thread gets to disk.
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/Progression.h"
#include "src/progression/ScoreManager.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int QUEUE_SAMPLES = 2000;
constexpr int BURST_SAMPLES = 500;
constexpr int WRITER_FILES = 200;
constexpr int WRITER_FILE_BYTES = 1024;

// A scratch persistent data folder, removed again with the object.
class ScratchFolder {
public:
    ScratchFolder() : previous(engine::Paths::Current()) {
        path = std::filesystem::temp_directory_path() / ("blockfall-bench-saves-" + std::to_string(std::random_device{}()));
        engine::Paths paths = previous;
        paths.persistentData = path;
        engine::Paths::SetCurrent(paths);
    }
    ~ScratchFolder() {
        engine::Paths::SetCurrent(previous);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

private:
    std::filesystem::path path;
    engine::Paths previous;
};

// Runs frames until the writer is idle; seconds of wall time it took.
double DrainSeconds(engine::World& world, blockfall::GameSaveManager& saves) {
    const auto start = std::chrono::steady_clock::now();
    while (!saves.IsIdle()) world.RunFrame(FRAME);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

BENCH_SCENARIO("saves", "main-thread cost of a Save and of a won level's saves; writer files per second") {
    using namespace blockfall;
    ScratchFolder folder;
    bench::Figures f;
    {
        engine::World world;
        world.RegisterScene("Bench", nullptr);
        world.LoadScene("Bench");
        engine::SceneObject& managers = world.CreateObject("Managers");
        managers.AddComponent<EventManager>();
        managers.AddComponent<MessageManager>();
        GameSaveManager* saves = managers.AddComponent<GameSaveManager>();
        ProgressionConfig config;
        config.commonLevelCount = 60;
        config.bonusLevelCount = 10;
        managers.AddComponent<Progression>(config);
        managers.AddComponent<LevelManager>();
        managers.AddComponent<GemManager>();
        managers.AddComponent<ScoreManager>();
        world.RunFrame(FRAME);
        DrainSeconds(world, *saves);

        // One module's save: build the file and queue it (merged with the waiting copy).
        bench::AddTiming(f, "save", bench::Measure(QUEUE_SAMPLES, [] {
            GameSave save(GameSave::Type::WRITE, LevelManager::SAVE_FILE_VERSION);
            LevelManager::SaveData{12, 0, 3}.Write(save);
            save.Save(LevelManager::SAVE_FILE_NAME);
        }));
        DrainSeconds(world, *saves);

        // A won level: every listener of Win saves its file on the main thread.
        bench::AddTiming(f, "levelEndBurst", bench::Measure(BURST_SAMPLES, [&] {
            EventManager::instance->Call(Events::Progression::Win(0, false, 0));
        }));
        DrainSeconds(world, *saves);

        // The writer: distinct files, each backed up and replaced through a flushed temporary file.
        // They are queued a full queue at a time; every round after the first also makes backups.
        const SaveBytes data(WRITER_FILE_BYTES, 0x5A);
        const int before = saves->GetCompletedWriteCount();
        double seconds = 0;
        for (int round = 0; round < WRITER_FILES / GameSaveManager::MAX_SAVE_QUEUE_SIZE; ++round) {
            for (int i = 0; i < GameSaveManager::MAX_SAVE_QUEUE_SIZE; ++i)
                saves->Save("bench" + std::to_string(i) + ".bin", data);
            seconds += DrainSeconds(world, *saves);
        }
        const int written = saves->GetCompletedWriteCount() - before;
        f["writerFiles"] = written;
        f["writerFileBytes"] = WRITER_FILE_BYTES;
        f["writerFilesPerSecond"] = seconds > 0 ? written / seconds : 0.0;
        f["writerMsPerFile"] = written > 0 ? seconds * 1000.0 / written : 0.0;
    }
    return f;
}
