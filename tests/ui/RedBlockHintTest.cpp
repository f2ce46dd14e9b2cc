// The one-time hint of the first level with red blocks: a returning player whose save stands at
// that level sees it over the start menu with a red block drawn beside its text, the first touch
// takes it away for good, and a level without red blocks, or a touch before it came, shows none.
#include <string>

#include "engine/files/Files.h"
#include "engine/ui/Text.h"
#include "src/persistence/GameSave.h"
#include "src/ui/menus/RedBlockHint.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

constexpr int FIRST_RED_LEVEL = 7;  // the first shipped level with red blocks

class RedBlockHintTest : public GameUiFixture {
protected:
    // A save standing at `level`, as a returning player's; the game starts on it.
    void StartAtLevel(int level) {
        GameSave save(GameSave::Type::WRITE, LevelManager::SAVE_FILE_VERSION);
        LevelManager::SaveData{level, 0, 2}.Write(save);
        const SaveBytes bytes = save.GetData();
        std::filesystem::create_directories(data.Path() / "Saves");
        std::string error;
        ASSERT_TRUE(engine::WriteFileAtomically(data.Path() / "Saves" / "progress.bin", std::string(bytes.begin(), bytes.end()),
                                                error))
            << error;
        CommandLine options;
        options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        ASSERT_EQ(LevelManager::instance->GetCommonLevelNumber(), level);
        ASSERT_NO_FATAL_FAILURE(CloseRoadMap(level));
    }
    void CloseRoadMap(int level) {
        WaitForInterstitialToClose();
        if (!RoadMap::instance || !RoadMap::instance->IsShown()) return;
        TapAt(RoadMap::instance->ButtonScreenPoint(level));
        ASSERT_FALSE(RoadMap::instance->IsShown());
    }
    void TearDown() override {
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
    }
    RedBlockHint& Hint() { return *Object("RedBlockHint").GetComponent<RedBlockHint>(); }
    engine::SceneObject& Card() { return Object("RedBlockHint/Card"); }
    bool HintComes(float seconds) {
        return game->RunUntil([this] { return Hint().IsShown(); }, static_cast<int>(seconds * 60.0f));
    }
};

TEST_F(RedBlockHintTest, AtTheFirstRedLevelItShowsWithARedBlockUntilTheFirstTouchAndNeverAgain) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(FIRST_RED_LEVEL));
    ASSERT_TRUE(HintComes(3.0f)) << "no hint before the first touch of the first red level";
    RunSeconds(0.5f);  // faded and grown in
    Snapshot("red-block-hint.png");
    EXPECT_EQ(LevelState(), GameManager::State::READY_TO_PLAY);
    EXPECT_TRUE(FullyShown(Card()));
    EXPECT_EQ(Object("RedBlockHint/Card/Text").GetComponent<engine::Text>()->text, "Avoid the red blocks!");
    EXPECT_GT(CountPixelsInside("RedBlockHint/Card/Text", [](engine::Vec3 c) { return c.r > 215 && c.g > 215 && c.b > 215; }), 150)
        << "the text is not drawn";
    EXPECT_GT(CountPixelsInside("RedBlockHint/Card/Block", IsRed), 400) << "no red block beside the text";
    EXPECT_FALSE(RedBlockHint::WasSeen());

    // The first touch, on the hint itself, starts the level and takes the hint away.
    TapAt(Card().GetComponent<engine::RectTransform>()->GetScreenRect().Center());
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
    RunSeconds(RedBlockHint::FADE_SECONDS + 0.1f);
    EXPECT_FALSE(Card().IsActiveSelf());
    EXPECT_TRUE(RedBlockHint::WasSeen());

    PlayCommonLevel(FIRST_RED_LEVEL);
    WaitForInterstitialToClose();
    EXPECT_FALSE(HintComes(3.0f)) << "the hint came a second time";
}

TEST_F(RedBlockHintTest, ALevelWithoutRedBlocksOrATouchBeforeItCameShowsNone) {
    StartGame();
    EXPECT_FALSE(HintComes(3.0f)) << "a hint on the first level, which has no red block";

    PlayCommonLevel(FIRST_RED_LEVEL);
    WaitForInterstitialToClose();
    TouchLevel();  // before the hint's pause has run
    EXPECT_FALSE(HintComes(2.0f));
    EXPECT_FALSE(RedBlockHint::WasSeen()) << "a hint never seen counts as seen";

    PlayCommonLevel(FIRST_RED_LEVEL);
    WaitForInterstitialToClose();
    EXPECT_TRUE(HintComes(3.0f)) << "the player who touched first gets the hint at the next red level";
}

}  // namespace
}  // namespace menustest
