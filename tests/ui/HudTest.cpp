// The in-level HUD in the running game: the gem counter's count animations and pickup pitch, the
// pooled flying gems, the progress bar's best-progress marker, the score display, the level's
// title and the moments that earn verbal rewards.
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/ui/hud/GemGroup.h"
#include "src/ui/hud/InventoryEffectsManager.h"
#include "src/ui/hud/KeyGroup.h"
#include "src/ui/hud/ProgressBar.h"
#include "src/ui/hud/ScoreGroup.h"
#include "tests/ui/HudFixture.h"

namespace hudtest {
namespace {

using GemCounterTest = HudFixture;

// Times come from the game's own clock through SecondsUntil, which turns its limit into frames at
// sixty a second, so the 0.05 tolerance allows about three frames either way.
TEST_F(GemCounterTest, ALargeGrantWaitsForItsFirstFlyingGemAtMostTwoSecondsThenCountsUpOverThreeQuarters) {
    GemGroup& gems = *GemGroup::instance;
    ASSERT_TRUE(gems.IsShowing());
    const int before = gems.GetShownCount();

    // No gem flies: the counter holds for MAX_PARTICLE_WAIT, then counts anyway.
    Bus().Call(Events::Progression::AddGems(50));
    // The 3 second limit outlasts the wait being measured. If the count never starts, the result
    // is -1, which fails the check below as well.
    const float counting = SecondsUntil([&] { return gems.GetShownCount() != before; }, 3.0f);
    EXPECT_NEAR(counting, GemGroup::MAX_PARTICLE_WAIT, 0.05f);
    // Out-quad: the last number shows a little early, the count itself runs its full time.
    EXPECT_NEAR(SecondsUntil([&] { return !gems.IsCounting(); }, 2.0f), GemGroup::COUNT_UP_DURATION, 0.05f);
    EXPECT_EQ(gems.GetShownCount(), before + 50);

    // Gems flying from the bottom of the screen start the count as the first one lands.
    bool landed = false;
    Bus().AddListener<Events::UI::GemParticleAbsorbed>(&gems, std::function<void()>([&] { landed = true; }));
    Bus().Call(Events::Progression::AddGems(50));
    // The thirty flying gems are a picture of the grant and add nothing to the balance: two grants
    // of 50 end at before + 100, not before + 130.
    InventoryEffectsManager::instance->AddGems(engine::Vec3(270.0f, 100.0f, 0.0f), 30);
    const float firstLanding = SecondsUntil([&] { return landed; }, 3.0f);
    // This has to come first: a landing that never happens gives -1, which would pass the "less
    // than the maximum wait" check below.
    ASSERT_GT(firstLanding, 0.0f);
    EXPECT_LT(firstLanding, GemGroup::MAX_PARTICLE_WAIT);
    // The first grant ended at before + 50, so either a running count or any number above that
    // shows that the landing started the second one.
    EXPECT_TRUE(gems.IsCounting() || gems.GetShownCount() > before + 50) << "counting from the first landing";
    EXPECT_NEAR(SecondsUntil([&] { return !gems.IsCounting(); }, 2.0f), GemGroup::COUNT_UP_DURATION, 0.05f);
    EXPECT_EQ(gems.GetShownCount(), before + 100);
}

TEST_F(GemCounterTest, SpendingCountsDownAtOnceOverFourTenths) {
    GemGroup& gems = *GemGroup::instance;
    // Grants enough to spend 300 afterwards. The 2.5 seconds outlast the two-second wait for
    // flying gems, and the assertion then makes sure the counter has caught up with the balance,
    // so the spending is measured from rest.
    Bus().Call(Events::Progression::AddGems(400));
    gems.ForceFinishAnimations();
    RunSeconds(2.5f);
    ASSERT_EQ(gems.GetShownCount(), Balance());
    const int before = gems.GetShownCount();

    Bus().Call(Events::Progression::SpendGems(300));
    game->RunFrames(2);
    EXPECT_LT(gems.GetShownCount(), before) << "no wait for flying gems on a decrease";
    // Timing starts two frames after the spending, so about 0.37 of the 0.4 seconds is left to
    // measure, still inside the tolerance.
    EXPECT_NEAR(SecondsUntil([&] { return !gems.IsCounting(); }, 1.0f), GemGroup::COUNT_DOWN_DURATION, 0.05f);
    EXPECT_EQ(gems.GetShownCount(), before - 300);
}

TEST_F(GemCounterTest, SwallowedGemsRaiseThePitchUntilHalfASecondOfQuietOutsideBonusLevels) {
    GemGroup& gems = *GemGroup::instance;
    // The pitch is read straight after the event, before a frame runs, so the counter must handle
    // the event within the call. The tenth of a second afterwards keeps successive pickups well
    // inside the half-second limit.
    const auto pickUp = [&] {
        Bus().Call(Events::Progression::AddGems(1));
        const float pitch = gems.GetLastGemSoundPitch();
        RunSeconds(0.1f);
        return pitch;
    };
    EXPECT_FLOAT_EQ(pickUp(), 1.0f);
    EXPECT_FLOAT_EQ(pickUp(), 1.02f);
    EXPECT_FLOAT_EQ(pickUp(), 1.04f);
    // Together with the tenth of a second inside pickUp, this makes 0.7 seconds since the last
    // gem, past the half second that ends a run.
    RunSeconds(0.6f);
    EXPECT_FLOAT_EQ(pickUp(), 1.0f) << "back to 1 after a quiet spell";

    // A bonus level's gems come in one long run: the pitch keeps climbing.
    LevelManager::instance->bonusActivated = true;
    // The pickup just above left the pitch at 1, so this is the next step of 0.02. The same 0.7
    // seconds of quiet then passes without a reset.
    EXPECT_FLOAT_EQ(pickUp(), 1.02f);
    RunSeconds(0.6f);
    EXPECT_FLOAT_EQ(pickUp(), 1.04f);
    LevelManager::instance->bonusActivated = false;
}

using FlyingGemsTest = HudFixture;

TEST_F(FlyingGemsTest, AFourthBurstWhileThreeFlyMakesAFourthSystemAndAllReturnOnceLanded) {
    InventoryEffectsManager& effects = *InventoryEffectsManager::instance;
    ASSERT_EQ(effects.GetGemParticleSystemCount(), InventoryEffectsManager::GEM_PARTICLE_SYSTEMS_POOL_SIZE);
    ASSERT_EQ(effects.GetAvailableGemEffectCount(), InventoryEffectsManager::GEM_PARTICLE_SYSTEMS_POOL_SIZE);
    int landed = 0;
    Bus().AddListener<Events::UI::GemParticleAbsorbed>(&effects, std::function<void()>([&] { ++landed; }));

    // All four bursts start without a frame between them, at x = 100, 200, 300 and 400, so none
    // can land and free its system before the fourth asks for one.
    for (int burst = 0; burst < 4; ++burst) effects.AddGems(engine::Vec3(100.0f + 100.0f * burst, 150.0f, 0.0f), 10);
    EXPECT_EQ(effects.GetGemParticleSystemCount(), 4);
    EXPECT_EQ(effects.GetAvailableGemEffectCount(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(effects.GetGemParticleSystem(i)->GetSceneObject().IsActiveInHierarchy());

    // Waiting for four free systems, not three, shows that the extra one joins the pool once its
    // gems have landed. A timeout gives -1 and fails here.
    ASSERT_GT(SecondsUntil([&] { return effects.GetAvailableGemEffectCount() == 4; }, 6.0f), 0.0f);
    EXPECT_EQ(landed, 40) << "every gem reached the counter";
    // IsActiveSelf looks at the system's own switch, so a hidden parent could not make this pass.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(effects.GetGemParticleSystem(i)->GetSceneObject().IsActiveSelf());

    effects.AddGems(engine::Vec3(200.0f, 150.0f, 0.0f), 10);
    EXPECT_EQ(effects.GetGemParticleSystemCount(), 4) << "a free system is reused";
}

TEST_F(FlyingGemsTest, ASwallowedKeyFliesToTheSlotItFillsAndLightsIt) {
    FakeChestRoom chestRoom;
    chestRoom.keys = 1;  // the chest room has counted the key already
    KeyGroup& keys = *Ui().Get<KeyGroup>();
    // The display still shows no key although the chest room counts one: the slot waits for the
    // flying key to arrive.
    ASSERT_EQ(keys.GetKeyCount(), 0);
    InventoryEffectsManager::instance->AddKey(engine::Vec3(0.0f));
    EXPECT_EQ(InventoryEffectsManager::instance->GetKeyParticleSystem()->AliveCount(), 1u);
    ASSERT_GT(SecondsUntil([&] { return keys.GetKeyCount() == 1; }, 3.0f), 0.0f) << "the key never arrived";
    // StartGame emptied the trace once the level was up, so the one event counted here comes from
    // this key.
    EXPECT_EQ(CountEvents("Events.ChestRoom.KeyCountChanged"), 1);
    EXPECT_TRUE(Object("Inventory/Keys/Key1/Active").IsActiveSelf());
    EXPECT_FALSE(Object("Inventory/Keys/Key1/Inactive").IsActiveSelf());
    EXPECT_FALSE(Object("Inventory/Keys/Key2/Active").IsActiveSelf());
}

using ProgressBarTest = HudFixture;

TEST_F(ProgressBarTest, TheBestProgressMarkerShowsFromTenPercent) {
    struct Case {
        int best;
        bool shown;
    };
    for (const Case c : {Case{9, false}, Case{10, true}, Case{64, true}}) {
        // Set before the restart so that the level starts with this best. The cases sit just below
        // the threshold, on it and well above it.
        LevelManager::instance->currentLevelMaxProgressPercent = c.best;
        RestartLevel();
        ProgressBar& bar = Screen<ProgressBar>();
        EXPECT_EQ(bar.IsHighscoreMarkerShown(), c.shown) << c.best;
        if (c.shown) {
            EXPECT_EQ(Object("ProgressBar/HighscoreMarker/Rectangle/Text").GetComponent<engine::Text>()->text,
                      std::to_string(c.best) + "%");
        }
    }
    EXPECT_EQ(Object("ProgressBar/CurrentLevelCircle/CurrentLevel").GetComponent<engine::Text>()->text,
              std::to_string(LevelManager::instance->GetCommonLevelNumber()));
}

TEST_F(ProgressBarTest, TheLargestLevelNumberIsFollowedByItselfNotByANegativeOne) {
    LevelManager::instance->LevelCommand(INT_MAX);  // as "progression.level 2147483647" does
    // The command starts the level change itself, so the test waits as RestartLevel does: first
    // for the transition to begin, then for the level. Without the first wait, the old level could
    // still count as ready and end the second one at once.
    ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    const std::string largest = std::to_string(INT_MAX);
    EXPECT_EQ(Object("ProgressBar/CurrentLevelCircle/CurrentLevel").GetComponent<engine::Text>()->text, largest);
    // One more than INT_MAX does not fit an int, so the next-level circle repeats the current
    // number.
    EXPECT_EQ(Object("ProgressBar/NextLevelCircle/NextLevel").GetComponent<engine::Text>()->text, largest);
    // A win must not push the stored number past the limit either.
    WinLevel();
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), INT_MAX);
}

TEST_F(ProgressBarTest, TheFillFollowsTheLevelsProgressInAThirdOfASecond) {
    ProgressBar& bar = Screen<ProgressBar>();
    EXPECT_FLOAT_EQ(bar.GetFillAmount(), 0.0f);
    Bus().Call(Events::Progression::LevelProgressChanged(0.5f));
    RunSeconds(0.15f);
    // The bounds are loose on purpose: partway through, they show that the fill is moving and not
    // jumping, whatever the tween's easing.
    EXPECT_GT(bar.GetFillAmount(), 0.1f);
    EXPECT_LT(bar.GetFillAmount(), 0.5f);
    Bus().Call(Events::Progression::LevelProgressChanged(0.8f));  // replaces the running tween
    // Slightly longer than a third of a second, counted from the second change. A first tween
    // still running could pull the fill back towards 0.5.
    RunSeconds(0.35f);
    EXPECT_FLOAT_EQ(bar.GetFillAmount(), 0.8f);
}

using ScoreDisplayTest = HudFixture;

TEST_F(ScoreDisplayTest, VerbalRewardsNeverRepeatTheirTierTextAndGrantBonusPoints) {
    TouchLevel();
    ScoreGroup& score = Screen<ScoreGroup>();
    const std::vector<std::string>& texts = score.VerbalRewards().TextsOf(3);
    // The set drops duplicates, so a size of five also proves that the tier's texts differ from
    // one another.
    const std::set<std::string> tier3(texts.begin(), texts.end());
    ASSERT_EQ(tier3.size(), 5u) << "the shipped tier-3 texts";
    std::string last;
    // With five texts, thirty picks made without regard to the last one would almost surely
    // repeat: the chance of no repeat is 0.8 to the power 29, about 0.2 percent.
    for (int i = 0; i < 30; ++i) {
        score.ShowVerbalReward(3);
        const std::string shown = score.GetVerbalRewardText();
        EXPECT_TRUE(tier3.contains(shown)) << shown;
        EXPECT_NE(shown, last) << "twice in a row";
        last = shown;
    }
    EXPECT_EQ(CountEvents("Events.Progression.AddScore"), 30);
    EXPECT_EQ(score.GetBestVerbalTierSeen(), 3);
    // No frame ran during the loop, so all thirty rewards began at the same moment and one
    // duration, plus a small margin, outlasts the last of them.
    RunSeconds(ScoreGroup::VERBAL_REWARD_DURATION + 0.1f);
    EXPECT_FALSE(score.IsVerbalRewardActive());
}

TEST_F(ScoreDisplayTest, ScoreChangesCountWhilePlayingAndAreIgnoredOnceTheLevelIsWon) {
    TouchLevel();
    ScoreGroup& score = Screen<ScoreGroup>();
    // The event carries the new total, not a gain: 120 shows as 120.
    Bus().Call(Events::Progression::ScoreChanged(120));
    game->RunFrame();
    EXPECT_EQ(score.GetScore(), 120);
    EXPECT_EQ(Object("ScoreGroup/Text").GetComponent<engine::Text>()->text, "120");

    WinLevel();
    // Read after the win, so points that came with winning are not mistaken for a late change. The
    // 999 on top makes an accepted event visible.
    const int won = score.GetScore();
    Bus().Call(Events::Progression::ScoreChanged(won + 999));
    game->RunFrames(2);
    EXPECT_EQ(score.GetScore(), won);
}

using LevelTitleTest = HudFixture;

TEST_F(LevelTitleTest, TheTitleNamesTheLevelOrChallengeAndComesAndGoesWithTheProgressBar) {
    PlayCommonLevel(12);
    RunSeconds(0.5f);
    const engine::Text& title = *Object("ProgressBar/LevelNumberIndicator/Text").GetComponent<engine::Text>();
    EXPECT_TRUE(Shown("ProgressBar/LevelNumberIndicator"));
    EXPECT_EQ(title.text, "Level 12");
    WinLevel();
    RunSeconds(0.5f);
    EXPECT_FALSE(Shown("ProgressBar/LevelNumberIndicator")) << "the win screen names the level instead";

    FakeChallenges challenges;
    // Challenge indices start at 0 and the title counts from 1, so index 2 reads "Challenge #3".
    // It is set before the restart so that the level starts as a challenge.
    challenges.activeIndex = 2;
    RestartLevel();
    EXPECT_TRUE(Shown("ProgressBar/LevelNumberIndicator"));
    EXPECT_EQ(title.text, "Challenge #3");
}

// Drives rewards without moving the hole: swallows are faked by raising the level's counter, and
// the rewards are read back from the event trace.
class VerbalRewardTest : public HudFixture {
protected:
    // The tiers of the verbal rewards given so far, in order.
    std::vector<int> Given() {
        std::vector<int> tiers;
        // Each call parses the whole trace again, so the list grows over a test: {1} first, then
        // {1, 2}.
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);)
            if (const auto record = nlohmann::json::parse(line); record["event"] == "Events.Progression.VerbalRewardGiven")
                tiers.push_back(record["tier"].get<int>());
        return tiers;
    }
    // One more main block swallowed, as the level counts it, then a tenth of a second.
    void Swallow(GameManager& level, float after = 0.1f) {
        // Raising the counter sends no event; the change is noticed in the frames that run next,
        // so each swallow needs some time after it.
        ++level.destroyedFirstCubeNum;
        RunSeconds(after);
    }
};

TEST_F(VerbalRewardTest, AQuickRunEarnsRewardsByItsLengthAndTheLastBlockEarnsTheTopOneWhileGemsAreLeft) {
    TouchLevel();
    ScoreGroup& score = Screen<ScoreGroup>();
    VerbalRewardConfig config = score.VerbalRewards();
    config.runMaxGapSeconds = 0.5f;
    // Each pair is a run length and the tier it earns: four in a row give tier 1, six give tier 2.
    config.runSteps = {{4, 1}, {6, 2}};
    config.lastBlockTier = 3;
    score.verbalRewardConfig = config;
    GameManager& level = *GameManager::instance;
    // Eleven main blocks and one gem: the gem keeps the level from being won when the last block
    // goes.
    level.SetLevelConditions(11, 1, false);
    game->RunFrame();

    for (int i = 0; i < 3; ++i) Swallow(level);
    EXPECT_TRUE(Given().empty()) << "three in a row are no run yet";
    Swallow(level);
    EXPECT_EQ(Given(), (std::vector<int>{1}));
    Swallow(level);
    // The sixth swallow earns tier 2, then 0.7 seconds of quiet exceeds the 0.5 allowed and ends
    // the run.
    Swallow(level, 0.7f);
    EXPECT_EQ(Given(), (std::vector<int>{1, 2})) << "the sixth of the run";
    // Swallows seven to ten, each too late to join the one before. The eleventh also follows such
    // a gap, so its reward can come from being last but not from a run.
    for (int i = 0; i < 4; ++i) Swallow(level, 0.7f);
    EXPECT_EQ(Given(), (std::vector<int>{1, 2})) << "slow swallows make no run";

    Swallow(level, 0.1f);  // the eleventh: the last block, with the gem still out
    EXPECT_EQ(Given(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(score.IsVerbalRewardActive());
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

TEST_F(VerbalRewardTest, TheLastObjectOfALevelIsLeftToTheWinScreen) {
    TouchLevel();
    GameManager& level = *GameManager::instance;
    // Two blocks and no gem, so the second swallow completes the level, unlike the test above
    // where a gem was left.
    level.SetLevelConditions(2, 0, false);
    game->RunFrame();
    // A full second separates the two swallows; the half second after the second one gives the win
    // time to come.
    Swallow(level, 1.0f);
    Swallow(level, 0.5f);
    EXPECT_EQ(LevelState(), GameManager::State::WON);
    EXPECT_TRUE(Given().empty()) << "a reward the win would hide at once";
}

}  // namespace
}  // namespace hudtest
