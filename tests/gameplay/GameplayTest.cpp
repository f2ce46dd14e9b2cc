// One level from the first touch to the verdict, run headless through the assembled game.
#include <gtest/gtest.h>

#include "app/BotPlayer.h"
#include "src/gameplay/CubeController.h"
#include "src/levels/EnvironmentController.h"
#include "tests/gameplay/GameplayFixture.h"

namespace gameplaytest {
namespace {

class GameplayTest : public GameFixture {};

TEST_F(GameplayTest, ATouchDuringTheStartDelayNeitherStartsNorMoves) {
    const engine::Vec3 before = HoleController::instance->GetTransform().GetPosition();
    Touch();
    EXPECT_EQ(Manager().GetState(), GameManager::State::READY_TO_PLAY);
    EXPECT_EQ(Count("Events.Progression.Start"), 0);
    EXPECT_EQ(HoleController::instance->GetTransform().GetPosition(), before);
}

TEST_F(GameplayTest, ALevelWithNoTargetsIsWonOnItsFirstPlayingFrame) {
    Manager().SetLevelConditions(0, 0, false);
    StartPlaying();
    EXPECT_EQ(Manager().GetState(), GameManager::State::WON);
    EXPECT_FLOAT_EQ(Manager().GetProgress(), 1.0f);
    EXPECT_EQ(Count("Events.Progression.Win"), 1);
}

TEST_F(GameplayTest, TheLastBlockWithinTheFailDelayWinsAndLaterFails) {
    struct Case {
        int framesAfterLethal;
        GameManager::State verdict;
    };
    for (const Case& c : {Case{6, GameManager::State::WON}, Case{15, GameManager::State::FAILED}}) {
        SCOPED_TRACE(c.framesAfterLethal);
        RestartLevel();
        Manager().SetLevelConditions(1, 0, false);
        StartPlaying();
        Manager().CubeDestroyed(Block(CubeType::LETHAL));
        for (int i = 0; i < c.framesAfterLethal && Manager().GetState() == GameManager::State::PLAYING; ++i)
            game->RunFrame();
        if (Manager().GetState() == GameManager::State::PLAYING) Manager().CubeDestroyed(Block(CubeType::BLOCK));
        game->RunFrame();
        EXPECT_EQ(Manager().GetState(), c.verdict);
    }
}

TEST_F(GameplayTest, AFailSlowsTimeDownAndTheNextLevelStartsAtFullSpeed) {
    Manager().SetLevelConditions(1, 0, false);
    StartPlaying();
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    game->RunFrames(20);
    ASSERT_EQ(Manager().GetState(), GameManager::State::FAILED);
    EXPECT_LT(game->GetWorld().GetTime().timeScale, 1.0f);
    SceneTransitionManager::instance->RestartGameScene();
    game->RunUntil([this] { return Manager().GetState() == GameManager::State::READY_TO_PLAY; }, 300);
    EXPECT_FLOAT_EQ(game->GetWorld().GetTime().timeScale, 1.0f);
}

TEST_F(GameplayTest, AFastSwipeMovesTheHoleAtMostATenthOfTheViewPerStep) {
    Manager().SetLevelConditions(100, 0, false);  // never won during the swipe
    StartPlaying();
    // The body's own pose: the drawn transform is interpolated between steps.
    engine::Rigidbody* body = HoleController::instance->GetComponent<engine::Rigidbody>();
    const engine::Vec3 before = body->GetPosition();
    const float orthographicSize = engine::Camera::Main(game->GetWorld())->orthographicSize;
    game->RunFrame();  // the held finger's first playing frame starts the drag
    game->GetScriptedInput().PointerMove(ScreenCentre() + engine::Vec2(0.0f, 400.0f));
    game->RunFrame(0.0f);   // the drag is read in the frame's update...
    game->RunFrame(0.02f);  // ...and applied in the next physics step, exactly one here
    const engine::Vec3 after = body->GetPosition();
    EXPECT_LE(glm::length(after - before), 0.1f * orthographicSize + 1e-3f);
    EXPECT_GT(glm::length(after - before), 0.0f);
}

TEST_F(GameplayTest, TheBuiltInPlayerWinsTheFirstLevelThroughRealInput) {
    BotPlayer bot(*game);
    const BotPlayer::LevelResult result = bot.PlayLevel();
    EXPECT_EQ(result.result, "WON") << result.ToJson().dump();
    EXPECT_EQ(result.type, "COMMON");
    EXPECT_EQ(result.number, 1);
    EXPECT_GT(result.blocks, 0);
    EXPECT_EQ(Count("Events.Progression.Start"), 1);
    EXPECT_EQ(Count("Events.Progression.Win"), 1);
    // One per swallowed object (the key too, when the level drew one), and one for each verbal
    // reward its runs earned.
    EXPECT_EQ(Count("Events.Progression.AddScore"),
              result.blocks + result.gems + (result.key ? 1 : 0) + Count("Events.Progression.VerbalRewardGiven"));
    EXPECT_EQ(Count("Events.Progression.AddGems"), result.gems);
}

TEST_F(GameplayTest, TheLevelsListOfLiveBlocksMatchesAWalkOfTheSceneThroughoutPlay) {
    // The built-in player steers by the level's own list; it must see what a walk of the scene sees,
    // in the same order, as blocks, gems and the key are swallowed.
    BotPlayer bot(*game);
    std::vector<CubeController*> listed;
    int frames = 0, mismatches = 0;
    size_t most = 0;
    bot.stopWhen = [&] {
        EnvironmentController::instance->CollectLiveCubes(listed);
        const std::vector<CubeController*> walked = game->GetWorld().FindObjectsOfType<CubeController>();
        if (listed != walked) ++mismatches;
        most = std::max(most, listed.size());
        ++frames;
        return false;
    };
    const BotPlayer::LevelResult result = bot.PlayLevel();
    EXPECT_EQ(result.result, "WON") << result.ToJson().dump();
    EXPECT_GT(frames, 60);
    EXPECT_GE(most, static_cast<size_t>(result.blocks + result.gems + (result.key ? 1 : 0)));
    EXPECT_EQ(mismatches, 0) << "of " << frames << " frames";
}

}  // namespace
}  // namespace gameplaytest
