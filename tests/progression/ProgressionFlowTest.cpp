// Level progression in the assembled game: start-up, the level events and the console operations,
// through the real frame loop headless.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Game.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/StartupManager.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/ScoreManager.h"
#include "tests/app/HeadlessGameTest.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using savetest::Bytes;

namespace {

// Runs the real game from the base fixture on a data folder of its own. A test that needs a
// certain save calls PutSave before Launch, then StartUp to wait until the first level stands.
// LoadedLevels reads the event trace to see what was played, and SaveFile reads what was written
// once the game is gone.
class ProgressionFlowTest : public testsupport::HeadlessGameTest {
protected:
    // Startup, scene load and transition must all be finished. The instance is tested before it is
    // used, because the early frames may come before it exists.
    bool Settled() {
        return StartupManager::initialized && SceneTransitionManager::instance &&
               SceneTransitionManager::instance->GetSceneLoadProgress() >= 1.0f &&
               !SceneTransitionManager::instance->IsTransitioning();
    }
    // Gives up after 600 and fails the test. It also serves later in a test, to wait for the scene
    // change that a level command starts.
    void StartUp() { ASSERT_TRUE(game->RunUntil([this] { return Settled(); }, 600)); }
    // The LoadLevel events traced so far, as "TYPE number".
    std::vector<std::string> LoadedLevels() {
        // The trace holds one JSON object a line and is read from its start on each call, so the
        // list covers the whole run and not just the news since the last call.
        std::vector<std::string> levels;
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json event = nlohmann::json::parse(line);
            if (event["event"] == "Events.Progression.LoadLevel")
                levels.push_back(event["levelType"].get<std::string>() + " " + std::to_string(event["levelNumber"].get<int>()));
        }
        return levels;
    }
    void PutSave(const std::string& name, const SaveBytes& bytes) {
        // Before Launch nothing has made the folder yet. The bytes are passed by range, so the
        // zeros inside them do not end the string.
        std::filesystem::create_directories(data.Path() / "Saves");
        std::string error;
        ASSERT_TRUE(engine::WriteFileAtomically(data.Path() / "Saves" / name, std::string(bytes.begin(), bytes.end()), error));
    }
    std::optional<std::string> SaveFile(const std::string& name) { return engine::ReadFile(data.Path() / "Saves" / name); }
};

TEST_F(ProgressionFlowTest, AFirstStartPlaysLevelOneAndWritesEverySaveFile) {
    // Without this a failed Launch would return here and the test would go on to use a game that
    // may not exist.
    ASSERT_NO_FATAL_FAILURE(Launch());
    StartUp();
    EXPECT_EQ(LoadedLevels(), (std::vector<std::string>{"COMMON 1"}));
    game.reset();  // quitting writes whatever is still queued
    for (const char* name : {"progress.bin", "gems.bin", "score.bin"}) EXPECT_TRUE(SaveFile(name)) << name;
}

TEST_F(ProgressionFlowTest, PastTheShippedLevelsTheReplayOrderDecidesTheFile) {
    // The level number is the little-endian int at byte 4, here 61, one past the 60 common levels.
    PutSave("progress.bin", Bytes({0, 0, 0, 0, 61, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    ASSERT_NO_FATAL_FAILURE(Launch());
    StartUp();
    LevelManager& levels = *LevelManager::instance;
    ASSERT_EQ(levels.GetCommonLevelCount(), 60) << "the shipped configuration";
    EXPECT_EQ(levels.GetPlaythroughIndex(), 1);
    // The index counts from 0, so level 61 has index 60, which wraps at the number of repeatable
    // levels. With 50 repeatable levels, 60 % 50 would pick entry 10 of the shuffled order.
    const int file = levels.GetShuffledLevelNumbers()[(61 - 1) % levels.GetRepeatableCommonLevelCount()];
    EXPECT_EQ(LoadedLevels(), (std::vector<std::string>{"COMMON " + std::to_string(file)}));
}

TEST_F(ProgressionFlowTest, TheConsoleOperationsDriveTheRealGame) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Five frames bring up the managers but not a settled scene, which is the state in which a
    // level command must be ignored.
    game->RunFrames(5);
    ASSERT_TRUE(LevelManager::instance);
    LevelManager::instance->LevelCommand(20);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 1) << "ignored while the scene is still loading";
    StartUp();

    LevelManager::instance->LevelCommand(20);
    StartUp();
    // Exactly two loads: the early command was dropped and not kept for later, or COMMON 20 would
    // appear twice.
    EXPECT_EQ(LoadedLevels(), (std::vector<std::string>{"COMMON 1", "COMMON 20"}));
    EXPECT_EQ(ScoreManager::instance->GetScoreMultiplier(), 1) << "recomputed at the level's first touch, not yet";

    GemManager::instance->AddGemsCommand(1000);
    LevelManager::instance->WinCommand();   // nothing wins on SkipLevel yet; the level lifecycle will
    LevelManager::instance->FailCommand();  // best progress 0, written like any fail
    game.reset();
    // Level 20 is 0x14 at byte 4, and 1000 gems are 0x03E8, stored low byte first as E8 03. The
    // lengths 16 and 8 are given because a plain string literal would end at its first zero byte.
    EXPECT_EQ(SaveFile("progress.bin"), std::string("\0\0\0\0\x14\0\0\0\0\0\0\0\1\0\0\0", 16));
    EXPECT_EQ(SaveFile("gems.bin"), std::string("\0\0\0\0\xE8\x03\0\0", 8));
}

}  // namespace
