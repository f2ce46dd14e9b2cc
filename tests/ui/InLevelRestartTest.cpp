// The in-level restart button in the running game: the try it abandons keeps neither its gems nor
// its score (the rebuilt level holds its gems again), what a fail already paid stays, and a bonus
// level never offers the button, not even after a revive.
#include <optional>
#include <string>

#include "engine/ui/Button.h"
#include "src/core/LevelPool.h"
#include "src/gameplay/CubeController.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/progression/ScoreManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/menus/InGameMenu.h"
#include "tests/ui/HudFixture.h"

namespace hudtest {
namespace {

class InLevelRestartTest : public HudFixture {
protected:
    // What a block calls when it has fallen through the hole.
    void Swallow(engine::SceneObject* object) {
        GameManager::instance->CubeDestroyed(*object->GetComponent<CubeController>());
    }
    void SwallowGem() { Swallow(LevelPool::instance->GetGem(nullptr)); }
    void SwallowBlock() { Swallow(LevelPool::instance->GetCube(nullptr)); }
    int Score() { return ScoreManager::instance->GetScore(); }

    // The first int32 after the version of a save file, once every queued write is on disk.
    std::optional<int> Stored(const char* file, int field = 0) {
        game->RunUntil([] { return GameSaveManager::instance->IsIdle(); }, 600);
        if (!GameSave::Exists(file)) return std::nullopt;
        GameSave save(GameSave::Type::READ, -1);
        save.Load(file);
        int value = 0;
        for (int i = 0; i <= field; ++i) value = save.ReadInt(0);
        return value;
    }
    void TapRestart() {
        ASSERT_TRUE(game->RunUntil([this] { return Ui().IsActive<InGameMenu>(); }, 120)) << "no in-level menu";
        RunSeconds(0.4f);  // faded in
        Tap(Object("InGameMenu/RestartButton"));
        ASSERT_EQ(CountEvents("Events.Progression.Restart"), 1);
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
        ASSERT_EQ(LevelState(), GameManager::State::READY_TO_PLAY);
    }
    // A run already under way: one level won with a gem and a block swallowed.
    void WinALevelFirst() {
        TouchLevel();
        SwallowGem();
        SwallowBlock();
        WinLevel();
        RestartLevel();
        ASSERT_GT(Balance(), 0);
        ASSERT_GT(Score(), 0);
    }
};

TEST_F(InLevelRestartTest, TheAbandonedTryKeepsNeitherItsGemsNorItsScore) {
    WinALevelFirst();
    const int balance = Balance();
    const int score = Score();
    const int level = LevelManager::instance->GetCommonLevelNumber();

    TouchLevel();
    for (int i = 0; i < 3; ++i) SwallowGem();
    SwallowBlock();
    ASSERT_EQ(Balance(), balance + 3) << "picked-up gems count at once";
    ASSERT_GT(Score(), score);
    trace.str("");
    TapRestart();

    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), level);
    EXPECT_EQ(Balance(), balance);
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(Stored(GemManager::SAVE_FILE_NAME), balance);
    EXPECT_EQ(Stored(ScoreManager::SAVE_FILE_NAME), score);
    EXPECT_EQ(Object("Inventory/Gems/Text").GetComponent<engine::Text>()->text, std::to_string(balance))
        << "the gem counter follows";

    // The same level played to its end pays once.
    TouchLevel();
    SwallowGem();
    WinLevel();
    EXPECT_EQ(Balance(), balance + 1);
    EXPECT_EQ(Stored(GemManager::SAVE_FILE_NAME), balance + 1);
}

TEST_F(InLevelRestartTest, AfterARevivedFailTheRestartKeepsTheGemsTheFailWroteAndNoScore) {
    WinALevelFirst();
    const int balance = Balance();
    const int score = Score();
    WaitForRewardedAd();

    TouchLevel();
    SwallowGem();
    SwallowGem();
    SwallowBlock();
    FailLevel(30);
    ASSERT_EQ(Stored(GemManager::SAVE_FILE_NAME), balance + 2) << "a fail pays the gems picked up";
    // A player taps the second chance once it has faded in (the save writer's pace varies the frames so far).
    engine::SceneObject& adButton = Object("FailMenu/SecondChance/AdButton");
    ASSERT_TRUE(game->RunUntil([&] {
        const auto* button = adButton.GetComponent<engine::Button>();
        return FullyShown(adButton) && button && button->IsInteractable();
    }, 120));
    Tap(adButton);
    ASSERT_TRUE(game->RunUntil([this] { return LevelState() == GameManager::State::PLAYING; }, 900))
        << "no revive; an ad showing: " << MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY)
        << ", a rewarded ad ready: " << AdManager::instance->IsRewardedAdReady()
        << ", fail screen up: " << Ui().IsActive<FailMenu>();
    ASSERT_GT(Stored(ScoreManager::SAVE_FILE_NAME), score) << "the revive wrote the try's points";
    SwallowGem();
    SwallowBlock();
    ASSERT_EQ(Balance(), balance + 3);
    trace.str("");
    TapRestart();

    EXPECT_EQ(Balance(), balance + 2) << "paid at the fail: neither lost nor counted twice";
    EXPECT_EQ(Stored(GemManager::SAVE_FILE_NAME), balance + 2);
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(Stored(ScoreManager::SAVE_FILE_NAME), score);
}

TEST_F(InLevelRestartTest, ABonusLevelOffersNoRestartEvenAfterARevive) {
    LevelManager::instance->bonusActivated = true;
    RestartLevel();
    ASSERT_TRUE(Ui().wasBonusLevel);
    TouchLevel();
    RunSeconds(0.7f);
    EXPECT_FALSE(Ui().IsActive<InGameMenu>()) << "after the start";
    FailLevel();
    Bus().Call<Events::Progression::Revive>();
    RunSeconds(0.7f);
    ASSERT_EQ(LevelState(), GameManager::State::PLAYING);
    EXPECT_FALSE(Ui().IsActive<InGameMenu>()) << "after the revive";
}

}  // namespace
}  // namespace hudtest
