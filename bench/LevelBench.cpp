// level-build, bot-play and scaling: levels in the assembled headless game. level-build times the
// first load of the largest shipped level into a fresh game (its longest frame from start-up to the
// first playable frame) and then each rebuild of it (the level file read and decoded, blocks taken
// from the pool, their bodies put into the physics world, gems and the key placed after the physics
// step), beside the bare cost of putting the same bodies into a plain Bullet world; bot-play lets
// the built-in player play it and times each headless frame and physics step and counts the
// allocations of each played frame; scaling does the same on flat levels of 100 to 5,000 blocks;
// level-limit loads a level of the most blocks a level may hold and times its longest load frame.
#include <btBulletDynamicsCommon.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "app/BotPlayer.h"
#include "app/Game.h"
#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/GameManager.h"
#include "src/levels/EnvironmentController.h"
#include "src/levels/LevelFormat.h"
#include "src/levels/LevelGenerator.h"
#include "src/levels/LevelUtils.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"

namespace {

using namespace blockfall;
using Clock = std::chrono::steady_clock;

constexpr int MAX_LEVEL_NUMBER = 9999;  // the four digits of a level file's name
constexpr int BUILDS = 40;              // timed builds; the first, which may grow the pool, is left out
constexpr int STARTUP_FRAMES = 60 * 20;
constexpr uint32_t RANDOM_SEED = 1;     // the same gems, key and so the same play on every run
constexpr float ASIDE = 1000.0f;        // metres: where the isolated phases put their copy of the level
// Mass and size of an untouched block, as the blocks set them.
constexpr float ASLEEP_MASS = 10000.0f;
constexpr float ASLEEP_SIZE = 1.0f - 2.0f * engine::PhysicsWorld::DEFAULT_CONTACT_OFFSET - 0.01f;

double MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// CPU time of the calling thread: a frame's own cost, whatever else the machine runs.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100)];
}

struct ShippedLevel {
    LevelType type = LevelType::COMMON;
    int number = 0;
    std::string address;
    DecodedLevel level;
};

// The shipped level with the most blocks, of any type.
std::optional<ShippedLevel> FindLargestLevel() {
    std::optional<ShippedLevel> largest;
    for (LevelType type : {LevelType::COMMON, LevelType::BONUS, LevelType::CHALLENGE})
        for (int number = 0; number <= MAX_LEVEL_NUMBER; ++number) {
            const std::string address = *LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), number);
            const std::filesystem::path file = engine::Paths::Current().streamingAssets / address;
            if (!std::filesystem::exists(file)) continue;
            const std::optional<std::string> text = engine::ReadFile(file);
            if (!text) continue;
            try {
                const std::vector<uint8_t> bytes = engine::DecompressLzmaAlone(
                    std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
                DecodedLevel level = LevelFormat::Decode(bytes, type);
                if (!largest || level.blocks.size() > largest->level.blocks.size())
                    largest = ShippedLevel{type, number, address, std::move(level)};
            } catch (const std::exception&) {
                // A broken file is the level tests' business, not a benchmark's.
            }
        }
    return largest;
}

// Starts the challenge it is asked for, so a challenge file can be played without the challenges feature.
class BenchChallenges final : public ChallengeSource {
public:
    int active = -1;
    int GetActiveChallengeIndex() const override { return active; }
    void StartChallenge(int index) override {
        active = index;
        if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
    }
};

// The assembled game, headless, in a throwaway data folder, with one shipped level loaded.
class Session {
public:
    // With `replacement`, every level the progression loads is built from those blocks instead.
    explicit Session(const DecodedLevel* replacement = nullptr)
        : data(std::filesystem::temp_directory_path() / ("blockfall-bench-" + std::to_string(std::random_device{}()))) {
        if (replacement) {
            try {
                replacementBytes = LevelFormat::EncodeCommon(*replacement);
            } catch (const std::exception& e) {
                error = std::string("the replacement level cannot be encoded: ") + e.what();
                return;
            }
        }
        std::filesystem::create_directories(data);
        CommandLine options;
        options.headless = true;
        options.dataDir = data.string();
        const Clock::time_point start = Clock::now();
        game = std::make_unique<Game>(options);
        constructionMs = MillisecondsBetween(start, Clock::now());
        if (!game->IsReady()) error = game->Error();
    }
    ~Session() {
        game.reset();
        ChallengeSource::instance = previousChallenges;
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }

    Game& GetGame() { return *game; }
    // Destroys the game, with the level it holds; milliseconds it took.
    double Close() {
        const Clock::time_point start = Clock::now();
        game.reset();
        return MillisecondsBetween(start, Clock::now());
    }
    const std::string& Error() const { return error; }
    // Of the load: the game's construction, and the longest frame from the first one to the level's
    // first playable frame, and which frame that was.
    double constructionMs = 0.0;
    double longestLoadFrameMs = 0.0;
    double longestLevelFrameMs = 0.0;  // from the request for the level on
    int loadFrames = 0;

    static bool LevelReady() {
        return SceneTransitionManager::instance && !SceneTransitionManager::instance->IsTransitioning() &&
               EnvironmentController::instance && !EnvironmentController::instance->IsBuilding() &&
               GameManager::instance && GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY;
    }

    // Plays `level` next, through the progression as the debug console does; false with `error` set.
    bool Load(const ShippedLevel& level) {
        if (!error.empty()) return false;
        if (!RunTimed(STARTUP_FRAMES)) return Fail("the game did not start");
        LevelManager* levels = LevelManager::instance;
        if (!levels) return Fail("no level progression");
        if (!replacementBytes.empty()) {
            if (!EventManager::instance) return Fail("no event bus to swap the level in");
            // After the level generator's own listener: the blocks read from the file are replaced.
            EventManager::instance->AddListener<Events::Progression::LoadLevel>(
                static_cast<const void*>(this), [this](const Events::Progression::LoadLevel&) {
                    if (LevelGenerator::instance) LevelGenerator::instance->loadedLevelData = replacementBytes;
                });
        }
        if (level.type == LevelType::CHALLENGE) {
            previousChallenges = ChallengeSource::instance;
            ChallengeSource::instance = &challenges;
        }
        KRandom::Seed(RANDOM_SEED);
        levelRequested = true;
        levels->OverrideLevel(level.type, level.type == LevelType::CHALLENGE ? level.number - 1 : level.number);
        TimedFrame();
        if (!RunTimed(STARTUP_FRAMES)) return Fail("the level did not load");
        const LevelGenerator* generator = LevelGenerator::instance;
        if (!generator || generator->loadedLevelType != static_cast<int>(level.type) ||
            generator->loadedLevelNumber != level.number)
            return Fail("the progression loaded another level than " + level.address);
        return true;
    }

private:
    void TimedFrame() {
        const Clock::time_point start = Clock::now();
        game->RunFrame();
        const double ms = MillisecondsBetween(start, Clock::now());
        ++loadFrames;
        longestLoadFrameMs = std::max(longestLoadFrameMs, ms);
        if (levelRequested) longestLevelFrameMs = std::max(longestLevelFrameMs, ms);
    }
    bool RunTimed(int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (LevelReady()) return true;
            TimedFrame();
        }
        return LevelReady();
    }

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    std::filesystem::path data;
    std::unique_ptr<Game> game;
    std::string error;
    BenchChallenges challenges;
    ChallengeSource* previousChallenges = nullptr;
    std::vector<uint8_t> replacementBytes;
    bool levelRequested = false;
};

bench::Figures Unavailable(const std::string& why) {
    bench::Figures f;
    f["error"] = why;
    return f;
}

// ---- plain Bullet --------------------------------------------------------------------------------

// Milliseconds to put the level's blocks into a Bullet world with its default settings, each a
// frozen, heavy, sleeping box as the blocks start, over `samples` tries (p50 and p99).
std::pair<double, double> PlainBulletInsertion(const DecodedLevel& level, int samples) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape groundShape(btVector3(100.0f, 0.5f, 100.0f));
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, nullptr, &groundShape);
    groundInfo.m_startWorldTransform.setOrigin(btVector3(0.0f, -0.5f, 0.0f));
    btRigidBody ground(groundInfo);
    world.addRigidBody(&ground);

    std::vector<double> times;
    for (int sample = 0; sample < samples; ++sample) {
        std::vector<std::unique_ptr<btBoxShape>> shapes;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        shapes.reserve(level.blocks.size());
        bodies.reserve(level.blocks.size());
        const Clock::time_point start = Clock::now();
        for (const LevelBlock& block : level.blocks) {
            const engine::Vec3 half = block.scale * (0.5f * ASLEEP_SIZE);
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
            btVector3 inertia;
            shapes.back()->calculateLocalInertia(ASLEEP_MASS, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(ASLEEP_MASS, nullptr, shapes.back().get(), inertia);
            const engine::Quat rotation = engine::QuatFromEuler(block.euler);
            info.m_startWorldTransform.setOrigin(btVector3(block.position.x, block.position.y, block.position.z));
            info.m_startWorldTransform.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody& body = *bodies.back();
            body.setLinearFactor(btVector3(0, 0, 0));
            body.setAngularFactor(btVector3(0, 0, 0));
            world.addRigidBody(&body);
            body.setActivationState(ISLAND_SLEEPING);
        }
        times.push_back(MillisecondsBetween(start, Clock::now()));
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
    world.removeRigidBody(&ground);
    return {Percentile(times, 50), Percentile(times, 99)};
}

// ---- one build, phase by phase -------------------------------------------------------------------

struct BuildTimes {
    double read = 0, decode = 0, pool = 0, insert = 0;  // isolated phases
    double build = 0;       // the level construction up to its physics-step wait (or its end)
    double placement = 0;   // gems and the key, after the physics step
    double firstStep = 0;   // the frame's physics step the placement waits for
    bool placed = false;
    double Total() const { return read + build + placement; }
};

// Marks taken by frame hooks, on the wall clock.
struct Marks {
    Clock::time_point frameStart, stepEnd, stepsEnd;
};

BuildTimes TimeOneBuild(Game& game, const ShippedLevel& shipped, Marks& marks) {
    engine::World& world = game.GetWorld();
    LevelGenerator& generator = *LevelGenerator::instance;
    EnvironmentController& environment = *EnvironmentController::instance;
    BuildTimes t;

    // The isolated phases, on a copy of the level put far from the played one.
    Clock::time_point start = Clock::now();
    generator.LoadLevelData(static_cast<int>(shipped.type), shipped.number);
    t.read = MillisecondsBetween(start, Clock::now());
    start = Clock::now();
    const DecodedLevel decoded = LevelFormat::Decode(generator.loadedLevelData, shipped.type);
    t.decode = MillisecondsBetween(start, Clock::now());
    start = Clock::now();
    engine::SceneObject* copy = LevelUtils::Build(world, decoded);
    t.pool = MillisecondsBetween(start, Clock::now());
    if (copy) {
        copy->GetTransform().SetPosition({ASIDE, 0.0f, ASIDE});
        start = Clock::now();
        copy->SetActive(true);
        world.GetExtension<engine::PhysicsWorld>().SyncTransforms();
        t.insert = MillisecondsBetween(start, Clock::now());
        environment.RecycleAllChildren(*copy);
        world.Destroy(copy);
    }
    game.RunFrame();  // releases the copy

    // The real build, as every level start runs it.
    start = Clock::now();
    environment.OnInit();
    t.build = MillisecondsBetween(start, Clock::now());
    if (environment.IsBuilding()) {
        game.RunFrame(engine::Time::FIXED_DELTA_TIME);  // exactly one physics step
        t.placed = !environment.IsBuilding();
        t.firstStep = MillisecondsBetween(marks.frameStart, marks.stepEnd);
        t.placement = MillisecondsBetween(marks.stepEnd, marks.stepsEnd);
    }
    game.RunFrames(2);
    return t;
}

}  // namespace

BENCH_SCENARIO("level-build",
               "the first load of the largest shipped level (longest frame), then its rebuilds phase by phase, beside inserting its bodies into plain Bullet") {
    Session session;  // first: it sets the folders the levels are read from
    const std::optional<ShippedLevel> shipped = FindLargestLevel();
    if (!shipped) return Unavailable("no shipped level could be read");
    if (!session.Load(*shipped)) return Unavailable(session.Error());
    const double firstLevelFrameMs = session.longestLevelFrameMs;
    const double firstLoadFrameMs = session.longestLoadFrameMs;
    const int firstLoadFrames = session.loadFrames;
    Game& game = session.GetGame();
    engine::World& world = game.GetWorld();
    Marks marks;
    const int frameHook = world.AddHook(engine::FrameHook::AFTER_INPUT, [&] { marks.frameStart = Clock::now(); });
    const int stepHook = world.AddHook(engine::FrameHook::PHYSICS_STEP, [&] { marks.stepEnd = Clock::now(); });
    const int stepsHook = world.AddHook(engine::FrameHook::AFTER_FIXED_STEPS, [&] { marks.stepsEnd = Clock::now(); });

    std::vector<BuildTimes> builds;
    for (int i = 0; i <= BUILDS; ++i) {
        BuildTimes t = TimeOneBuild(game, *shipped, marks);
        if (i > 0) builds.push_back(t);
    }
    world.RemoveHook(frameHook);
    world.RemoveHook(stepHook);
    world.RemoveHook(stepsHook);

    auto column = [&](auto field, bool placedOnly = false) {
        std::vector<double> values;
        for (const BuildTimes& t : builds)
            if (!placedOnly || t.placed) values.push_back(field(t));
        return values;
    };
    const std::vector<double> totals = column([](const BuildTimes& t) { return t.Total(); });
    const double blocks = static_cast<double>(shipped->level.blocks.size());
    const auto [bulletP50, bulletP99] = PlainBulletInsertion(shipped->level, BUILDS);

    bench::Figures f;
    f["level"] = shipped->address;
    f["blocks"] = shipped->level.blocks.size();
    // The first build, into the pool the loading filled: the longest frame from the level's request
    // to its first playable frame, and from the game's first frame on (the start-up's own level too).
    f["first_build_longest_frame_ms"] = firstLevelFrameMs;
    f["load_longest_frame_ms"] = firstLoadFrameMs;
    f["load_frames"] = firstLoadFrames;
    f["game_construction_ms"] = session.constructionMs;
    f["builds"] = builds.size();
    f["total_p50_ms"] = Percentile(totals, 50);
    f["total_p99_ms"] = Percentile(totals, 99);
    f["total_per_block_us"] = Percentile(totals, 50) * 1000.0 / blocks;
    f["read_decompress_ms"] = Percentile(column([](const BuildTimes& t) { return t.read; }), 50);
    f["decode_ms"] = Percentile(column([](const BuildTimes& t) { return t.decode; }), 50);
    f["pool_ms"] = Percentile(column([](const BuildTimes& t) { return t.pool; }), 50);
    f["physics_insert_ms"] = Percentile(column([](const BuildTimes& t) { return t.insert; }), 50);
    f["build_until_step_ms"] = Percentile(column([](const BuildTimes& t) { return t.build; }), 50);
    f["placement_ms"] = Percentile(column([](const BuildTimes& t) { return t.placement; }, true), 50);
    f["placement_builds"] = column([](const BuildTimes& t) { return t.placement; }, true).size();
    f["first_step_ms"] = Percentile(column([](const BuildTimes& t) { return t.firstStep; }, true), 50);
    f["bullet_insert_p50_ms"] = bulletP50;
    f["bullet_insert_p99_ms"] = bulletP99;
    f["bullet_insert_per_block_us"] = bulletP50 * 1000.0 / blocks;
    return f;
}

// ---- the built-in player ---------------------------------------------------------------------------

namespace {

struct BotRun {
    std::vector<double> frames, steps;  // thread CPU ms of each played frame and of its physics steps
    std::vector<long long> allocations;  // heap allocations of the main thread from one played frame's end to the next
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // of the main thread over the same span: the player's steering and the frames
    BotPlayer::LevelResult result;
    double SimulatedSecondsPerWallSecond() const {
        return wallSeconds > 0.0 ? static_cast<double>(frames.size()) * Game::HEADLESS_FRAME_DELTA / wallSeconds : 0.0;
    }
    // The same on the main thread's CPU time, which other programs on a shared machine do not stretch.
    double SimulatedSecondsPerCpuSecond() const {
        return cpuSeconds > 0.0 ? static_cast<double>(frames.size()) * Game::HEADLESS_FRAME_DELTA / cpuSeconds : 0.0;
    }
    double FramesShareOfWall() const {
        double total = 0.0;
        for (double frame : frames) total += frame;
        return wallSeconds > 0.0 ? total / (wallSeconds * 1000.0) : 0.0;
    }
    double AllocationsPerFrame() const {
        if (allocations.empty()) return 0.0;
        double total = 0.0;
        for (long long count : allocations) total += static_cast<double>(count);
        return total / static_cast<double>(allocations.size());
    }
};

// Lets the built-in player play the loaded level, `frameLimit` played frames at most (0: to its end).
// Only frames that start with the level being played count: not the wait for the start nor the
// move on to the next level. Allocations count the whole loop of a played frame: the player's
// steering and the game's frame.
BotRun PlayWithBot(Game& game, int frameLimit = 0) {
    engine::World& world = game.GetWorld();
    BotRun run;
    double frameStart = 0.0, stepMark = 0.0;
    bool playing = false;
    long long allocationMark = -1;
    Clock::time_point firstPlaying{}, lastPlaying{};
    double firstPlayingCpu = 0.0, lastPlayingCpu = 0.0;
    const int startHook = world.AddHook(engine::FrameHook::AFTER_INPUT, [&] {
        playing = GameManager::instance && GameManager::instance->GetState() == GameManager::State::PLAYING;
        if (playing && run.frames.empty()) {
            firstPlaying = Clock::now();
            firstPlayingCpu = ThreadCpuMilliseconds();
        }
        frameStart = stepMark = ThreadCpuMilliseconds();
    });
    const int stepHook = world.AddHook(engine::FrameHook::PHYSICS_STEP, [&] {
        const double now = ThreadCpuMilliseconds();
        if (playing) run.steps.push_back(now - stepMark);
        stepMark = now;
    });
    const int endHook = world.AddHook(engine::FrameHook::END_OF_FRAME, [&] {
        if (!playing) {
            allocationMark = -1;
            bench::TraceAllocations(false);
            return;
        }
        lastPlayingCpu = ThreadCpuMilliseconds();
        run.frames.push_back(lastPlayingCpu - frameStart);
        lastPlaying = Clock::now();
        const long long now = bench::AllocationCount();
        // The first played frame's count starts in the wait before it; its own frame ends the
        // bench's vectors' growth too, so the count starts at the second.
        if (allocationMark >= 0) run.allocations.push_back(now - allocationMark);
        allocationMark = bench::AllocationCount();
        bench::TraceAllocations(true);
    });
    // The figures' own vectors grow outside the count.
    run.frames.reserve(BotPlayer::LEVEL_FRAME_LIMIT + 1);
    run.steps.reserve(4 * (BotPlayer::LEVEL_FRAME_LIMIT + 1));
    run.allocations.reserve(BotPlayer::LEVEL_FRAME_LIMIT + 1);

    BotPlayer bot(game);
    if (frameLimit > 0) bot.stopWhen = [&] { return static_cast<int>(run.frames.size()) >= frameLimit; };
    bench::CountAllocations(true);
    run.result = bot.PlayLevel();
    bench::CountAllocations(false);
    bench::TraceAllocations(false);
    world.RemoveHook(startHook);
    world.RemoveHook(stepHook);
    world.RemoveHook(endHook);
    run.wallSeconds = std::chrono::duration<double>(lastPlaying - firstPlaying).count();
    run.cpuSeconds = (lastPlayingCpu - firstPlayingCpu) / 1000.0;
    return run;
}

void AddBotFigures(bench::Figures& f, const BotRun& run, const std::string& prefix = "") {
    std::vector<double> allocations(run.allocations.begin(), run.allocations.end());
    f[prefix + "frame_p50_ms"] = Percentile(run.frames, 50);
    f[prefix + "frame_p99_ms"] = Percentile(run.frames, 99);
    f[prefix + "step_p50_ms"] = Percentile(run.steps, 50);
    f[prefix + "step_p99_ms"] = Percentile(run.steps, 99);
    f[prefix + "simulated_seconds_per_wall_second"] = run.SimulatedSecondsPerWallSecond();
    f[prefix + "simulated_seconds_per_cpu_second"] = run.SimulatedSecondsPerCpuSecond();
    f[prefix + "allocations_per_frame"] = run.AllocationsPerFrame();
    f[prefix + "allocations_per_frame_p50"] = Percentile(allocations, 50);
    f[prefix + "played_frames"] = run.frames.size();
    // The rest of the wall time is the built-in player's own steering between frames.
    f[prefix + "frames_share_of_wall"] = run.FramesShareOfWall();
}

}  // namespace

BENCH_SCENARIO("bot-play",
               "the built-in player on the largest shipped level; CPU ms per headless frame and step, allocations per frame") {
    Session session;  // first: it sets the folders the levels are read from
    const std::optional<ShippedLevel> shipped = FindLargestLevel();
    if (!shipped) return Unavailable("no shipped level could be read");
    if (!session.Load(*shipped)) return Unavailable(session.Error());
    const BotRun run = PlayWithBot(session.GetGame());
    bench::Figures f;
    f["blocks"] = shipped->level.blocks.size();
    AddBotFigures(f, run);
    f["level"] = shipped->address;
    f["result"] = run.result.result;
    if (!run.result.reason.empty()) f["reason"] = run.result.reason;
    return f;
}

// ---- scaling ---------------------------------------------------------------------------------------

namespace {

constexpr int SCALING_SIZES[] = {100, 500, 1000, 2500, 5000};
constexpr int SCALING_IDLE_FRAMES = 120;
constexpr int SCALING_REBUILDS = 5;
constexpr int SCALING_BOT_FRAMES = 60 * 10;

constexpr int MAX_FLAT_SIDE = 100;  // blocks: the level format's grid reaches -64..63.5

// `count` unit blocks side by side on the ground, in a square around the origin; beyond
// MAX_FLAT_SIDE² blocks the square takes further layers on top.
DecodedLevel FlatLevel(int count) {
    DecodedLevel level;
    const int side = std::min(MAX_FLAT_SIDE, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    for (int i = 0; i < count; ++i) {
        const int inLayer = i % (side * side);
        LevelBlock block;
        block.position = {static_cast<float>(inLayer % side - side / 2), 0.5f + static_cast<float>(i / (side * side)),
                          static_cast<float>(inLayer / side - side / 2)};
        level.blocks.push_back(block);
    }
    return level;
}

// Thread CPU ms of each of `count` frames of the level waiting for its first touch.
std::vector<double> IdleFrames(Game& game, int count) {
    std::vector<double> frames;
    for (int i = 0; i < count; ++i) {
        const double start = ThreadCpuMilliseconds();
        game.RunFrame();
        frames.push_back(ThreadCpuMilliseconds() - start);
    }
    return frames;
}

struct Rebuild {
    double wallMs = 0.0;
    double cpuMs = 0.0;  // of the main thread: steadier than the wall clock on a loaded machine
};

// A rebuild of the loaded level, as a level start runs it, up to its placed gems.
Rebuild RebuildOnce(Game& game) {
    EnvironmentController& environment = *EnvironmentController::instance;
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuMilliseconds();
    environment.OnInit();
    if (environment.IsBuilding()) game.RunFrame(engine::Time::FIXED_DELTA_TIME);
    const Rebuild rebuild{MillisecondsBetween(start, Clock::now()), ThreadCpuMilliseconds() - cpuStart};
    game.RunFrames(2);
    return rebuild;
}

// The sizes to run: all of them, or those listed in BLOCKFALL_BENCH_SCALING_SIZES ("1000,5000"),
// so a profiler can watch one size at a time.
std::vector<int> ScalingSizes() {
    std::vector<int> sizes(std::begin(SCALING_SIZES), std::end(SCALING_SIZES));
    const char* wanted = std::getenv("BLOCKFALL_BENCH_SCALING_SIZES");
    if (!wanted || !*wanted) return sizes;
    std::vector<int> chosen;
    for (int size : sizes) {
        const std::string name = std::to_string(size);
        for (std::string_view rest = wanted; !rest.empty();) {
            const size_t comma = rest.find(',');
            if (rest.substr(0, comma) == name) chosen.push_back(size);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    if (chosen.empty()) std::cerr << "blockfall-bench: no scaling size in '" << wanted << "'; running all\n";
    return chosen.empty() ? sizes : chosen;
}

}  // namespace

BENCH_SCENARIO("scaling",
               "flat levels of 100 to 5,000 blocks: idle frame, bot frame and step, build per block, longest load frame") {
    Session probe;  // sets the folders the levels are read from
    const std::optional<ShippedLevel> shipped = FindLargestLevel();
    if (!shipped) return Unavailable("no shipped level could be read");
    bench::Figures all;
    std::vector<bench::Figures> lines;
    for (int count : ScalingSizes()) {
        ShippedLevel flat = *shipped;  // played under the shipped level's name, built from the flat blocks
        flat.level = FlatLevel(count);
        bench::Figures f;
        f["blocks"] = count;
        Session session(&flat.level);
        if (!session.Load(flat)) {
            f["error"] = session.Error();
            lines.push_back(f);
            continue;
        }
        Game& game = session.GetGame();
        f["longest_load_frame_ms"] = session.longestLevelFrameMs;
        f["longest_frame_from_startup_ms"] = session.longestLoadFrameMs;
        const std::vector<double> idle = IdleFrames(game, SCALING_IDLE_FRAMES);
        f["idle_frame_p50_ms"] = Percentile(idle, 50);
        f["idle_frame_per_block_us"] = Percentile(idle, 50) * 1000.0 / count;
        std::vector<double> builds, buildsCpu;
        for (int i = 0; i < SCALING_REBUILDS; ++i) {
            const Rebuild rebuild = RebuildOnce(game);
            builds.push_back(rebuild.wallMs);
            buildsCpu.push_back(rebuild.cpuMs);
        }
        f["build_p50_ms"] = Percentile(builds, 50);
        f["build_per_block_us"] = Percentile(builds, 50) * 1000.0 / count;
        f["build_cpu_per_block_us"] = Percentile(buildsCpu, 50) * 1000.0 / count;
        const BotRun run = PlayWithBot(game, SCALING_BOT_FRAMES);
        AddBotFigures(f, run, "bot_");
        lines.push_back(f);
    }
    // One JSON line per size: all but the last printed here, the last by the runner.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        bench::Figures line;
        line["bench"] = "scaling";
        for (const auto& [key, value] : lines[i].items()) line[key] = value;
        std::cout << line.dump() << std::endl;
    }
    return lines.empty() ? all : lines.back();
}

// ---- level-limit ------------------------------------------------------------------------------------

BENCH_SCENARIO("level-limit",
               "a level at the block limit (20,000 blocks in two layers): longest load frame, idle frame, teardown") {
    Session probe;  // sets the folders the levels are read from
    const std::optional<ShippedLevel> shipped = FindLargestLevel();
    if (!shipped) return Unavailable("no shipped level could be read");
    ShippedLevel limit = *shipped;  // played under the shipped level's name, built from the stacked blocks
    limit.level = FlatLevel(static_cast<int>(LevelFormat::MAX_BLOCKS));
    Session session(&limit.level);
    if (!session.Load(limit)) return Unavailable(session.Error());
    bench::Figures f;
    f["blocks"] = LevelFormat::MAX_BLOCKS;
    f["longest_load_frame_ms"] = session.longestLevelFrameMs;
    f["longest_frame_from_startup_ms"] = session.longestLoadFrameMs;
    const std::vector<double> idle = IdleFrames(session.GetGame(), SCALING_IDLE_FRAMES);
    f["idle_frame_p50_ms"] = Percentile(idle, 50);
    f["teardown_ms"] = session.Close();  // every block's body and collider forgotten in one go
    return f;
}
