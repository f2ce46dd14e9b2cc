// The level end screens in the running game: the fail screen's second chance and its ways out,
// the win screen's flows and the level number it names, the bonus win screen's claim, and how the
// HUD and the end screens look once reached as a player reaches them.
#include "src/core/App.h"
#include "engine/ui/UiParticleSystem.h"
#include <filesystem>

#include "engine/ui/Image.h"
#include "src/core/SceneTransitionManager.h"
#include "src/ui/hud/InventoryEffectsManager.h"
#include "src/ui/hud/ScoreGroup.h"
#include "src/ui/menus/StartMenu.h"
#include "tests/ui/HudFixture.h"

namespace hudtest {
namespace {

using FailScreenTest = HudFixture;

// Fails and revives in a loop up to the limit, then fails once more. The level is not reloaded in
// between, because the use count has to carry on from one revive to the next. An ad is waited for
// after the last revive too, so the third fail differs from the first two by its use count and not
// by a lack of ads.
TEST_F(FailScreenTest, TheSecondChanceIsOfferedTwiceALevelAndNotAfterTheSecondRevive) {
    WaitForRewardedAd();
    for (int revive = 0; revive < FailMenu::MAX_REVIVE_USE_COUNT; ++revive) {
        FailLevel(30);
        FailMenu& menu = Screen<FailMenu>();
        ASSERT_TRUE(menu.IsSecondChanceOffered()) << "fail " << revive + 1;
        RunSeconds(0.8f);  // the screen has faded in and its buttons popped up
        Tap(Object("FailMenu/SecondChance/AdButton"));
        ASSERT_TRUE(game->RunUntil([&] { return menu.GetReviveUseCount() == revive + 1; }, 600)) << "no revive";
        ASSERT_TRUE(game->RunUntil([this] { return !Ui().IsActive<FailMenu>(); }, 120));
        WaitForRewardedAd();
    }
    FailLevel(30);
    EXPECT_FALSE(Screen<FailMenu>().IsSecondChanceOffered()) << "a third revive";
    EXPECT_EQ(CountEvents("Events.Progression.Revive"), FailMenu::MAX_REVIVE_USE_COUNT);
}

// The circle is the countdown: after 5 of the 10 seconds it must be half full, give or take half a
// second. The next 5.5 seconds bring the total to 10.5, just past the end, when the offer must be
// gone without a revive having been recorded.
TEST_F(FailScreenTest, TheSecondChanceRunsOutAfterTenRealSecondsDuringTheSlowMotion) {
    WaitForRewardedAd();
    FailLevel(30);
    FailMenu& menu = Screen<FailMenu>();
    ASSERT_TRUE(menu.IsSecondChanceOffered());
    const auto& circle = *Object("FailMenu/SecondChance/HeartGroup/Circle").GetComponent<engine::Image>();
    RunSeconds(5.0f);
    EXPECT_NEAR(circle.fillAmount, 0.5f, 0.05f);
    RunSeconds(5.5f);
    EXPECT_FALSE(menu.IsSecondChanceOffered());
    EXPECT_EQ(CountEvents("Events.Progression.Revive"), 0);
}

TEST_F(FailScreenTest, TheProgressLineIsEmptyAtZeroPercent) {
    struct Case {
        int percent;
        const char* line;
    };
    for (const Case c : {Case{0, ""}, Case{45, "45% Completed"}}) {
        // The fail record is made by hand, so the percentage is exact and no level has to be
        // played. Its false flag must keep the second chance away.
        Ui().Show<FailMenu>(false, false, 1.0f, std::any(Events::Progression::Fail(c.percent, false)));
        EXPECT_EQ(Object("FailMenu/ProgressInfo").GetComponent<engine::Text>()->text, c.line) << c.percent;
        EXPECT_FALSE(Screen<FailMenu>().IsSecondChanceOffered()) << "the record said no revive";
    }
    EXPECT_EQ(Object("FailMenu/Banner/Texts/Text").GetComponent<engine::Text>()->text, "Level\nFailed");
    EXPECT_EQ(Object("FailMenu/DeclineButton/Text").GetComponent<engine::Text>()->text, "Tap to restart");
}

// The level number is noted before the key is pressed, to compare with the one loaded afterwards.
TEST_F(FailScreenTest, TheBackKeyRestartsLikeTheDeclineButton) {
    FailLevel();
    const int level = LevelManager::instance->GetCommonLevelNumber();
    PressBack();
    // Checked before the wait, so that the level waited for below is the one this transition
    // loads.
    ASSERT_TRUE(SceneTransitionManager::instance->IsTransitioning());
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    EXPECT_EQ(CountEvents("Events.Progression.LoadLevel"), 1);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), level) << "the failed level again";
    EXPECT_EQ(LevelState(), GameManager::State::READY_TO_PLAY);
}

using WinScreenTest = HudFixture;

TEST_F(WinScreenTest, ItNamesTheLevelThatWasWonThoughProgressionHasMovedOn) {
    PlayCommonLevel(5);
    WinLevel();
    // Winning level 5 has already moved progression to 6, so a screen that asked the level manager
    // for its number would show 6.
    ASSERT_EQ(LevelManager::instance->GetCommonLevelNumber(), 6);
    RunSeconds(0.7f);
    EXPECT_EQ(Screen<WinMenu>().GetShownLevelNumber(), 5);
    EXPECT_EQ(Object("WinMenu/Banner/Texts/LevelBadge/LevelNumber").GetComponent<engine::Text>()->text, "5");
    EXPECT_TRUE(Shown("WinMenu/Banner/Texts"));
    // With the 0.7 seconds before it this makes 1.2 seconds since the win: the texts come first,
    // the button after them.
    RunSeconds(0.5f);
    EXPECT_TRUE(Shown("WinMenu/NextButton")) << "a win without a reward goes on by the next button";

    Tap(Object("WinMenu/NextButton"));
    ASSERT_TRUE(SceneTransitionManager::instance->IsTransitioning());
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    // Still 6: the win itself moved progression on, and the next button must not move it a second
    // time.
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 6);
}

TEST_F(WinScreenTest, AChestAvailableAfterACommonLevelOffersTheChestRoomInsteadOfTheNextButton) {
    // Set up before the win, so that the win screen finds the chest when it chooses what to offer.
    FakeChestRoom chestRoom;
    chestRoom.keys = 3;
    chestRoom.chestAvailable = true;
    WinLevel();
    RunSeconds(1.5f);
    EXPECT_TRUE(Shown("WinMenu/ChestRoomOffer"));
    EXPECT_FALSE(Shown("WinMenu/NextButton"));
    EXPECT_FALSE(Shown("WinMenu/InstagramOffer")) << "one offer at a time";
}

// A chest is made available on purpose: the win screen must hold back even an offer it could make,
// and restart by itself.
TEST_F(WinScreenTest, AChallengeFinishedBeforeRestartsAfterOnePointSevenSecondsWithoutAnything) {
    FakeChallenges challenges;
    FakeChestRoom chestRoom;
    chestRoom.chestAvailable = true;
    challenges.activeIndex = 2;
    challenges.firstFinish = false;
    WinLevel();
    const float restart = SecondsUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 3.0f);
    EXPECT_NEAR(restart, WinMenu::FINISHED_CHALLENGE_RESTART_DELAY, 0.1f);
    // The active index counts from zero, so index 2 is shown as challenge 3.
    EXPECT_EQ(Screen<WinMenu>().GetShownLevelNumber(), 3) << "the challenge's number";
    for (const char* part : {"WinMenu/NextButton", "WinMenu/RewardButton", "WinMenu/ChestRoomOffer", "WinMenu/InstagramOffer"})
        EXPECT_FALSE(Shown(part)) << part;
    EXPECT_EQ(CountEvents("Events.Progression.AddGems"), 0);
}

TEST_F(WinScreenTest, ARewardIsClaimedOnceAndFliesIntoTheCounterBeforeTheRestart) {
    TouchLevel();
    const int before = Balance();
    // The win is sent over the event bus with a reward of 20, a perfect run and a bonus of 5. The
    // button names the 20 alone, while the claim pays 20 + 5 = 25.
    Bus().Call(Events::Progression::Win(20, true, 5));
    ASSERT_TRUE(game->RunUntil([this] { return Ui().IsActive<WinMenu>(); }, 60));
    RunSeconds(1.0f);
    ASSERT_TRUE(Shown("WinMenu/RewardButton"));
    EXPECT_EQ(Object("WinMenu/RewardButton/Base/Text").GetComponent<engine::Text>()->text, "20");
    Screen<WinMenu>().OnGetRewardsPressed();
    // A second press before any frame has run must do nothing; if it paid too, the balance would
    // rise by 50.
    Screen<WinMenu>().OnGetRewardsPressed();
    game->RunFrame();
    EXPECT_EQ(Balance(), before + 25) << "the reward and the perfect bonus, once";
    EXPECT_GT(InventoryEffectsManager::instance->GetGemParticleSystem(0)->AliveCount(), 0u);
    // The clock starts one frame after the claim, which the tolerance of 0.1 seconds absorbs.
    const float restart = SecondsUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 3.0f);
    EXPECT_NEAR(restart, WinMenu::RESTART_AFTER_REWARD_DELAY, 0.1f);
}

using BonusWinScreenTest = HudFixture;

// The x5 on the button counts the gems already collected: 12 * 5 = 60 in total, less the 12 from
// the level, leaves 48 to grant.
TEST_F(BonusWinScreenTest, AClaimForTwelveCollectedGemsGrantsFortyEightMore) {
    WaitForRewardedAd();
    GemManager::instance->currentLevelGemsCollected = 12;
    // Read after the collected count is set, so the difference at the end is what the claim alone
    // paid.
    const int before = Balance();
    BonusWinMenu& menu = *Ui().Show<BonusWinMenu>(true, true);
    EXPECT_TRUE(menu.Showing());
    EXPECT_EQ(Object("BonusWinMenu/CollectedGroup/GemGroup/Text").GetComponent<engine::Text>()->text, "12");
    ASSERT_GT(SecondsUntil([this] { return Shown("BonusWinMenu/ClaimButton"); }, 3.0f), 0.0f);
    EXPECT_EQ(Object("BonusWinMenu/ClaimButton/Base/Text").GetComponent<engine::Text>()->text, "CLAIM x5");

    RunSeconds(0.7f);  // the button has popped in
    Tap(Object("BonusWinMenu/ClaimButton"));
    // The menu stops showing once the claim is through, so the balance is not read before that.
    ASSERT_TRUE(game->RunUntil([&] { return !menu.Showing(); }, 600)) << "the ad never paid out";
    EXPECT_EQ(Balance(), before + 48);
    EXPECT_FALSE(Shown("BonusWinMenu/ClaimButton"));
    const float restart = SecondsUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 4.0f);
    EXPECT_NEAR(restart, BonusWinMenu::RESTART_AFTER_CLAIM_DELAY, 0.1f);
}

// The HUD and the end screens reached as a player reaches them, drawn offscreen to PNGs under the
// build folder and checked by what is drawn: a level played by the built-in player through the
// scripted pointer, won, and another failed by dragging the hole onto its red block.
class EndScreenLookTest : public HudFixture {
protected:
    void SetUp() override {
        CommandLine options;
        // A screenshot path is given at the start, though no test here reads that file; Snapshot
        // writes the pictures under names of its own.
        options.screenshot = (PictureFolder() / "unused.png").string();
        StartGame(options);
        WaitForInterstitialToClose();
    }
    void TearDown() override {
        // The game lets go of its scripted input before its world, whose console window still asks
        // the input source what it is while it shuts down: detach it first.
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
    }
    // The start menu is not under an end screen: neither up nor drawn.
    void ExpectNoStartMenuBelow() {
        // Two separate checks, because a menu that no longer counts as active could still be
        // drawn: the second samples the place of its blue settings button.
        EXPECT_FALSE(Ui().IsActive<StartMenu>());
        EXPECT_FALSE(IsBlue(ColourInside("StartMenu/SettingsButton/Base", 0.15f))) << "the start menu shows through";
    }
    // Counts the pixels near the given colour in the object's area. Colour channels run from 0 to
    // 1 and pixels from 0 to 255, so 0.5 becomes 127.5; alpha is ignored. The margin of 40 lets
    // softened glyph edges count.
    int TextPixels(const std::string& path, engine::Color color) {
        const engine::Vec3 expected = engine::Vec3(color.r, color.g, color.b) * 255.0f;
        return CountPixelsInside(path, [expected](engine::Vec3 c) { return IsNear(c, expected, 40.0f); });
    }
};

TEST_F(EndScreenLookTest, MidPlayTheHudShowsTheTitleAndAVerbalRewardForAQuickRun) {
    PlayCommonLevel(4);  // a hundred blocks: runs come
    WaitForInterstitialToClose();
    ScoreGroup& score = Screen<ScoreGroup>();
    // The condition ends the play as soon as a verbal reward is up, which gives "STOPPED". A level
    // won without one gives another result and fails here.
    ASSERT_EQ(PlayWithBot([&] { return score.IsVerbalRewardActive(); }), "STOPPED") << "no verbal reward while playing";
    RunSeconds(0.4f);  // the text has grown in
    Snapshot("hud.png");
    EXPECT_GE(CountEvents("Events.Progression.VerbalRewardGiven"), 1);
    const std::string shown = score.GetVerbalRewardText();
    bool configured = false;
    // Tiers count from 1 up to and including TIER_COUNT. A text from any of them will do, since
    // the tier reached depends on how the run went.
    for (int tier = 1; tier <= VerbalRewardConfig::TIER_COUNT; ++tier)
        for (const std::string& text : score.VerbalRewards().TextsOf(tier)) configured |= text == shown;
    EXPECT_TRUE(configured) << "\"" << shown << "\" is not one of the configured texts";
    // The text was checked above as a value; this checks that it reached the picture, in the
    // colour the text object has at this moment.
    EXPECT_GT(TextPixels("ScoreGroup/VerbalReward", Object("ScoreGroup/VerbalReward").GetComponent<engine::Text>()->color), 40)
        << "\"" << shown << "\" is not drawn";
    EXPECT_EQ(Object("ProgressBar/LevelNumberIndicator/Text").GetComponent<engine::Text>()->text, "Level 4");
    EXPECT_GT(CountPixelsInside("ProgressBar/LevelNumberIndicator", IsDark), 40) << "the level's title is not drawn";
    EXPECT_TRUE(IsBlue(ColourInside("ProgressBar/CurrentLevelCircle/Face"))) << "the level badge of the progress bar";
}

TEST_F(EndScreenLookTest, AWonLevelShowsTheWinScreenAndAFailedOneTheFailScreenWithNothingBelow) {
    ASSERT_EQ(PlayWithBot(), "WON");
    // Waits for the button at its full size, so that the picture and the colour samples below do
    // not catch it still growing.
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("WinMenu/NextButton")); }, 60 * 5)) << "no way on";
    Snapshot("win.png");
    EXPECT_TRUE(IsBlue(ColourInside("WinMenu/Banner"))) << "the win banner in the signature colour";
    EXPECT_EQ(Object("WinMenu/Banner/Texts/LevelBadge/LevelNumber").GetComponent<engine::Text>()->text, "1");
    EXPECT_TRUE(IsBlue(ColourInside("WinMenu/NextButton/Base", 0.9f))) << "the next button, grown to its size";
    ExpectNoStartMenuBelow();
    // The counters stay up for the gems flown to them, in their own colours, not under the dim.
    for (const char* counter : {"Inventory/Gems/Icon", "Inventory/Gems/Text"}) {
        // The icon is checked like the number beside it, as both are drawn by a Text component.
        SCOPED_TRACE(counter);
        ASSERT_TRUE(Object(counter).IsActiveInHierarchy());
        // A counter darkened by the dim would fall outside the colour margin, leaving too few
        // matching pixels.
        EXPECT_GT(TextPixels(counter, Object(counter).GetComponent<engine::Text>()->color), 20) << "greyed on the win screen";
    }

    Tap(Object("WinMenu/NextButton"));
    ASSERT_TRUE(SceneTransitionManager::instance->IsTransitioning()) << "the next button took no tap";
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    WaitForInterstitialToClose();
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 2);

    PlayCommonLevel(7);  // the first level with a red block
    WaitForInterstitialToClose();
    // The fail screen is expected to offer its second chance further down, so an ad is waited for
    // before the level is failed.
    WaitForRewardedAd();
    ASSERT_NO_FATAL_FAILURE(DragHoleIntoRedBlock());
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("FailMenu/DeclineButton")); }, 60 * 5)) << "no way on";
    Snapshot("fail.png");
    EXPECT_TRUE(IsRed(ColourInside("FailMenu/Banner"))) << "the red fail banner";
    EXPECT_TRUE(Screen<FailMenu>().IsSecondChanceOffered());
    EXPECT_FALSE(Ui().IsActive<WinMenu>());
    ExpectNoStartMenuBelow();

    // Declining is chosen although a revive is on offer, so the restart must lead back to level 7
    // and not on to 8.
    Tap(Object("FailMenu/DeclineButton"));
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 7) << "the failed level again";
}

TEST_F(EndScreenLookTest, AWinThrowsConfettiFromBothBottomCornersOverTheWinScreen) {
    ASSERT_EQ(PlayWithBot(), "WON");
    RunSeconds(0.35f);  // the pieces are up and spread
    engine::UiParticleSystem& paper = *Object("Confetti").GetComponent<engine::UiParticleSystem>();
    ASSERT_GT(paper.AliveCount(), 100u) << "no confetti burst";
    Snapshot("win-confetti.png");
    int left = 0, right = 0, drawn = 0;
    // Pieces are sorted by the half of the screen they are in, so a burst from one corner alone
    // would leave the other count low.
    const float middle = ScreenCentre().x;
    for (const engine::UiParticle& piece : paper.Particles()) {
        const engine::Vec2 at = paper.ParticleScreenPosition(piece);
        (at.x < middle ? left : right) += 1;
        // Adds 1 when the pixel at the piece's position has the piece's colour. The loop runs no
        // frames, so the positions stay as they were after the snapshot.
        drawn += IsNear(ColourAt(at), engine::Vec3(piece.color) * 255.0f, 30.0f);
    }
    EXPECT_GT(left, 30);
    EXPECT_GT(right, 30);
    // A third is enough, because pieces can cover one another or lie outside the picture. With 120
    // alive, more than 40 must be found.
    EXPECT_GT(drawn, static_cast<int>(paper.AliveCount()) / 3) << "the pieces are not drawn in their colours";
    RunSeconds(3.0f);
    EXPECT_EQ(paper.AliveCount(), 0u) << "the pieces fall away";
}

TEST_F(EndScreenLookTest, AFailFlashesRedJoltsTheCameraAndBuzzesHard) {
    PlayCommonLevel(7);  // the first level with a red block
    WaitForInterstitialToClose();
    engine::SceneObject& cameraObject = engine::Camera::Main(game->GetWorld())->GetSceneObject();
    // A copy, not a reference, so it keeps the resting position while the camera shakes.
    const engine::Vec3 standing = cameraObject.GetTransform().GetLocalPosition();
    // Opened before the fail, because the buzz is recognised by a log line written while it
    // happens.
    engine::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(DragHoleIntoRedBlock());
    Snapshot("fail-flash.png");
    engine::SceneObject& flash = Object("Flash");
    ASSERT_TRUE(flash.IsActiveInHierarchy()) << "no flash";
    const engine::Vec3 tint = ColourAt(ScreenCentre() + engine::Vec2(0.0f, 200.0f));
    // Red is compared with green instead of with a fixed colour, because the scene underneath may
    // tint the flash.
    EXPECT_GT(tint.r, tint.g + 25.0f) << "the flash is not red";
    const float jolt = glm::distance(cameraObject.GetTransform().GetLocalPosition(), standing);
    EXPECT_GT(jolt, 0.01f) << "no jolt";
    // The square root of 2 allows the full amplitude on two axes at once: with an amplitude of 0.1
    // the camera may be at most about 0.141 away.
    EXPECT_LE(jolt, App::GetPlayArea().failShakeAmplitude * std::sqrt(2.0f)) << "beyond the configured amplitude";
    bool heavy = false;
    for (const std::string& line : log.Messages(engine::LogLevel::Info)) heavy |= line.find("amplitude 255") != std::string::npos;
    EXPECT_TRUE(heavy) << "no heavy buzz";
    RunSeconds(0.6f);
    EXPECT_FALSE(flash.IsActiveInHierarchy()) << "the flash is gone";
    // The shake must bring the camera back to where it stood; a leftover offset would carry on
    // into play and add up over repeated fails.
    EXPECT_LT(glm::distance(cameraObject.GetTransform().GetLocalPosition(), standing), 1e-4f) << "back in place";
}

}  // namespace
}  // namespace hudtest
