// The level lifecycle in the assembled game: when a pending fail is raised, what progress it
// publishes, what a revive and a skip report, and the back key.
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/analytics/AnalyticsSettings.h"
#include "src/core/MessageManager.h"
#include "src/ui/UiManager.h"
#include "src/features/chestroom/KeyAvailability.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/ScoreManager.h"
#include "src/services/analytics/Analytics.h"
#include "tests/gameplay/GameplayFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

namespace gameplaytest {
namespace {

// One headless frame. Timers are looked at once a frame, so a delay may end up to this much late,
// and the upper bounds below allow for it.
constexpr float FRAME = Game::HEADLESS_FRAME_DELTA;

// A challenge source that only remembers an index. A test puts itself inside a challenge by
// setting active to 0 and pointing ChallengeSource::instance at this object.
class FakeChallenges : public ChallengeSource {
public:
    int active = -1;
    int GetActiveChallengeIndex() const override { return active; }
    void StartChallenge(int index) override { active = index; }
};

// Offers the key at all times, so that whether a level holds one depends only on how the level was
// built.
class FakeChestRoom : public KeyAvailability {
public:
    bool IsKeyOffered() const override { return true; }
};

class LifecycleTest : public GameFixture {
protected:
    // Gem amounts reported to analytics as level rewards, in order.
    std::vector<int> ReportedLevelGems() {
        // The events are read back from the file on disk, so those still buffered have to be
        // written out first.
        Analytics::GetSdk()->Flush();
        std::vector<int> amounts;
        const std::string itemId(Analytics::GetGemSourceItemId(Analytics::GemSource::LEVEL_REWARD));
        // The file is read from its start on each call, so the result holds the rewards of the
        // whole test so far: a second report of 1 after a first of 2 gives {2, 1}, not {1}.
        for (const nlohmann::json& event :
             analyticstest::ReadLines(data.Path() / sdk::AnalyticsSettings::EVENTS_FILE))
            if (event["kind"] == "resource" && event["itemId"] == itemId) amounts.push_back(event["amount"].get<int>());
        return amounts;
    }
};

// The first lethal block falls at 0 s and the second at 0.15 s, so with a delay of 0.2 s the fail
// is due at 0.35 s. Had the second block been ignored, it would have come at about 0.2 s, while
// the second check still expects more than 0.2 s plus a frame.
TEST_F(LifecycleTest, ASecondLethalBlockRestartsTheFailDelay) {
    Manager().SetLevelConditions(1, 0, false);
    StartPlaying();
    float failedAt = -1.0f;
    // The time is taken inside the event, so it is the moment of the fail itself and not the
    // moment the wait below noticed it.
    Bus().AddListener<Events::Progression::Fail>(this, [&] { failedAt = UnscaledNow(); });

    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    const float first = UnscaledNow();
    game->RunFrames(9);  // 0.15 s
    ASSERT_EQ(Manager().GetState(), GameManager::State::PLAYING);
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    const float second = UnscaledNow();
    ASSERT_TRUE(RunUntilVerdict(60));

    EXPECT_EQ(Manager().GetState(), GameManager::State::FAILED);
    EXPECT_GT(failedAt - first, GameManager::FAIL_EVENT_DELAY + FRAME) << "not 0.2 s after the first lethal block";
    EXPECT_GE(failedAt - second, GameManager::FAIL_EVENT_DELAY - 1e-4f);
    EXPECT_LE(failedAt - second, GameManager::FAIL_EVENT_DELAY + FRAME + 1e-4f) << "0.2 s after the second";
}

// A challenge has no fail delay, yet the fail is still not raised from within CubeDestroyed: the
// state stays PLAYING until a frame has run. Code that swallows a block can rely on the level not
// ending under it.
TEST_F(LifecycleTest, InAChallengeTheFailComesOnTheFirstFrameAfterTheLethalBlock) {
    FakeChallenges challenges;
    challenges.active = 0;
    ChallengeSource::instance = &challenges;
    Manager().SetLevelConditions(1, 0, false);
    StartPlaying();
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    EXPECT_EQ(Manager().GetState(), GameManager::State::PLAYING) << "the verdict waits for the frame";
    game->RunFrame();
    EXPECT_EQ(Manager().GetState(), GameManager::State::FAILED);
    EXPECT_EQ(Count("Events.Progression.Fail"), 1);
}

// Truncated, not rounded: 999 of 1000 is 99.9 and reports 99, and 2 of 3 is 66.67 and reports 66.
// A failed level can thus never claim 100 percent.
TEST_F(LifecycleTest, TheFailReportsTheProgressTruncatedToAPercent) {
    struct Case {
        int swallowed, total, percent;
    };
    int reported = -1;
    Bus().AddListener<Events::Progression::Fail>(
        this, [&](const Events::Progression::Fail& fail) { reported = fail.progressPercent; });
    for (const Case& c : {Case{999, 1000, 99}, Case{2, 3, 66}, Case{0, 7, 0}}) {
        SCOPED_TRACE(std::to_string(c.swallowed) + " of " + std::to_string(c.total));
        RestartLevel();
        Manager().SetLevelConditions(c.total, 0, false);
        // The counter is set directly, which spares swallowing up to 999 blocks one by one.
        Manager().destroyedFirstCubeNum = c.swallowed;
        StartPlaying();
        // Reset just before the fail, so a value left over from the previous case cannot satisfy
        // the check.
        reported = -1;
        Manager().CubeDestroyed(Block(CubeType::LETHAL));
        ASSERT_TRUE(RunUntilVerdict());
        EXPECT_EQ(reported, c.percent);
    }
}

// Progress counts blocks and gems together: one block and one gem out of 2 + 1 give 2/3. It is
// kept as a running maximum, so a target that changes in mid-level cannot pull the bar back.
TEST_F(LifecycleTest, ProgressNeverGoesDownAndIsOneAfterAWin) {
    Manager().SetLevelConditions(2, 1, false);
    StartPlaying();
    std::vector<float> published;
    Bus().AddListener<Events::Progression::LevelProgressChanged>(
        this, [&](const Events::Progression::LevelProgressChanged& e) { published.push_back(e.progress); });

    Manager().CubeDestroyed(Block(CubeType::BLOCK));
    game->RunFrame();
    Manager().CubeDestroyed(Gem());
    game->RunFrame();
    EXPECT_FLOAT_EQ(Manager().GetProgress(), 2.0f / 3.0f);
    // The targets grow under the player: the ratio falls to 2/11, the published progress does not.
    Manager().SetLevelConditions(10, 1, false);
    game->RunFrames(3);
    EXPECT_FLOAT_EQ(Manager().GetProgress(), 2.0f / 3.0f);
    Bus().Call<Events::Progression::SkipLevel>();
    ASSERT_TRUE(RunUntilVerdict(5));

    EXPECT_EQ(Manager().GetState(), GameManager::State::WON);
    EXPECT_FLOAT_EQ(Manager().GetProgress(), 1.0f);
    ASSERT_FALSE(published.empty());
    // Equal neighbours are allowed, so this proves that progress never falls, not that each event
    // raises it.
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end()));
    EXPECT_FLOAT_EQ(published.back(), 1.0f);
}

// Each fail reports only the gems gained since the last report: 2 at the first, 1 at the second.
// The win finds no gem left and adds no entry, not even a zero, while collectedGemNum still holds
// the level's full count of 3.
TEST_F(LifecycleTest, GemsSwallowedBeforeARevivedFailAreReportedOnce) {
    Manager().SetLevelConditions(1, 3, false);
    StartPlaying();
    Manager().CubeDestroyed(Gem());
    Manager().CubeDestroyed(Gem());
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    ASSERT_TRUE(RunUntilVerdict());
    ASSERT_EQ(Manager().GetState(), GameManager::State::FAILED);
    EXPECT_EQ(ReportedLevelGems(), std::vector<int>{2});

    Bus().Call<Events::Progression::Revive>();
    ASSERT_EQ(Manager().GetState(), GameManager::State::PLAYING);
    Manager().CubeDestroyed(Gem());
    // All three gems are in by now, but no ordinary block is, so the level is not complete and
    // this block fails it again.
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    ASSERT_TRUE(RunUntilVerdict());
    ASSERT_EQ(Manager().GetState(), GameManager::State::FAILED);
    EXPECT_EQ(ReportedLevelGems(), (std::vector<int>{2, 1})) << "only the gem since the revive";

    Bus().Call<Events::Progression::Revive>();
    // The one ordinary block the level asks for; together with the three gems it completes the
    // level.
    Manager().CubeDestroyed(Block(CubeType::BLOCK));
    ASSERT_TRUE(RunUntilVerdict());
    ASSERT_EQ(Manager().GetState(), GameManager::State::WON);
    EXPECT_EQ(Manager().collectedGemNum, 3);
    EXPECT_EQ(ReportedLevelGems(), (std::vector<int>{2, 1})) << "nothing new to report at the win";
}

// Swallowed blocks and gems keep counting after the verdict, but the score is frozen. After a win
// the next level carries on from the score at the verdict; after a fail that score is already 0.
TEST_F(LifecycleTest, BlocksThatLandAfterTheVerdictCountButEarnNoPoints) {
    const ScoreManager& score = *ScoreManager::instance;
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "after a fail" : "after a win");
        RestartLevel();
        Manager().SetLevelConditions(3, 1, false);
        StartPlaying();
        Manager().CubeDestroyed(Block(CubeType::BLOCK));
        ASSERT_GT(score.GetScore(), 0);
        if (fail)
            Manager().CubeDestroyed(Block(CubeType::LETHAL));
        else
            Bus().Call<Events::Progression::SkipLevel>();
        ASSERT_TRUE(RunUntilVerdict());
        const int atVerdict = score.GetScore();
        // One line covers both passes: the score must be 0 after the fail and must not be 0 after
        // the win.
        EXPECT_EQ(atVerdict == 0, fail) << "a fail ends the run";

        // Still falling while time slows down.
        Manager().CubeDestroyed(Block(CubeType::BLOCK));
        Manager().CubeDestroyed(Gem());
        game->RunFrames(3);
        // One block before the verdict and one after it. Neither the lethal block nor the skip
        // adds to this count.
        EXPECT_EQ(Manager().destroyedFirstCubeNum, 2);
        EXPECT_EQ(Manager().collectedGemNum, 1);
        EXPECT_EQ(score.GetScore(), atVerdict);
        RestartLevel();
        StartPlaying();
        EXPECT_EQ(score.GetScore(), atVerdict) << "the next level starts where the run stood";
    }
}

TEST_F(LifecycleTest, AFailSlowsTimeToATenthInThreeQuartersOfASecondAndAReviveEasesItBackInOne) {
    Manager().SetLevelConditions(5, 0, false);
    StartPlaying();
    engine::Time& time = game->GetWorld().GetTime();
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    ASSERT_TRUE(RunUntilVerdict());
    ASSERT_EQ(Manager().GetState(), GameManager::State::FAILED);

    // Linear on unscaled time: 1 to 0.1 over 0.75 s, 0.55 halfway.
    const float failedAt = UnscaledNow();
    game->RunUntil([&] { return UnscaledNow() - failedAt >= 0.375f - 1e-4f; }, 60);
    // The fail's ramp falls by 0.9 in 0.75 s, which is 0.02 a frame, so the tolerance covers two
    // frames of lateness.
    EXPECT_NEAR(time.timeScale, 0.55f, 0.05f);  // within a frame or two
    // Twice the ramp's length, which shows that the scale stops at its floor and does not drift
    // further.
    game->RunUntil([&] { return UnscaledNow() - failedAt >= 1.5f; }, 200);
    EXPECT_FLOAT_EQ(time.timeScale, GameManager::FAIL_TIME_SCALE) << "and it stays there";

    Bus().Call<Events::Progression::Revive>();
    EXPECT_EQ(Manager().GetState(), GameManager::State::PLAYING);
    const float revivedAt = UnscaledNow();
    game->RunFrame();
    // After one frame of the one-second ramp the scale is about 0.115, still far from full speed.
    EXPECT_LT(time.timeScale, 0.2f) << "not at once";
    game->RunUntil([&] { return UnscaledNow() - revivedAt >= 0.5f - 1e-4f; }, 60);
    EXPECT_NEAR(time.timeScale, 0.55f, 0.05f);  // within a frame or two
    game->RunUntil([&] { return UnscaledNow() - revivedAt >= 1.0f + FRAME; }, 80);
    EXPECT_FLOAT_EQ(time.timeScale, 1.0f);

    // A new level ends the slow motion at once.
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    ASSERT_TRUE(RunUntilVerdict());
    game->RunFrames(10);
    // Ten frames into the slowdown the scale is about 0.8, so the reset after the restart has
    // something to undo.
    ASSERT_LT(time.timeScale, 1.0f);
    RestartLevel();
    EXPECT_FLOAT_EQ(time.timeScale, 1.0f);
}

TEST_F(LifecycleTest, ASkipReportsTheKeyStillInTheLevelBeforeTheWin) {
    FakeChestRoom chestRoom;
    KeyAvailability::instance = &chestRoom;
    // Whether a level carries gems, and so a key, is drawn at each build.
    for (int build = 0; build < 30 && !EnvironmentController::instance->GetCurrentKey(); ++build) RestartLevel();
    ASSERT_NE(EnvironmentController::instance->GetCurrentKey(), nullptr);
    // Empties the trace of all that the builds wrote, so that the order below holds only events of
    // the skip.
    trace.str("");

    Bus().Call<Events::Progression::SkipLevel>();
    game->RunFrames(2);
    std::vector<std::string> order;
    for (const nlohmann::json& line : TracedEvents()) {
        const std::string name = line["event"];
        if (name == "Events.ChestRoom.AddKey" || name == "Events.Progression.Win") order.push_back(name);
        // The amount is part of the recorded name, so the comparison checks the order and the five
        // points at once.
        if (name == "Events.Progression.AddScore") order.push_back(name + " " + std::to_string(line["count"].get<int>()));
    }
    // The key and its points have to come before Win, so that whatever reacts to the win already
    // finds the key collected.
    EXPECT_EQ(order, (std::vector<std::string>{"Events.ChestRoom.AddKey", "Events.Progression.AddScore 5",
                                               "Events.Progression.Win"}));
    EXPECT_TRUE(Manager().keyCollected);
    EXPECT_EQ(Manager().GetState(), GameManager::State::WON);
}

// The start menu leaves the key alone, so it reaches the game and asks for the background. The
// second case opens the settings menu, which takes the key, and the request must not be made.
TEST_F(LifecycleTest, TheBackKeySendsTheGameToTheBackgroundUnlessAScreenTakesIt) {
    struct Case {
        const char* name;
        bool screenTakesIt;
    };
    for (const Case& c : {Case{"the start menu", false}, Case{"the settings menu", true}}) {
        SCOPED_TRACE(c.name);
        if (c.screenTakesIt) UiManager::instance->Invoke("ShowSettingsMenu");
        // The first case sets this flag, so it is cleared before the second one looks at it.
        Manager().backgroundRequested = false;
        game->GetScriptedInput().KeyDown(engine::BACK_KEY);
        game->RunFrame();
        // The key is released and given a frame of its own, so that the next case begins with a
        // fresh press and not a held key.
        game->GetScriptedInput().KeyUp(engine::BACK_KEY);
        game->RunFrame();
        EXPECT_EQ(Manager().backgroundRequested, !c.screenTakesIt);
    }
}

}  // namespace
}  // namespace gameplaytest

namespace gameplaytest {
namespace {

// The pops of the swallowed blocks now sounding, in the order they started.
std::vector<float> PopPitches() {
    std::vector<float> pitches;
    // The sound effect sources also play other clips, and idle ones may still hold a clip, so both
    // the playing state and the clip's name are checked.
    for (const engine::AudioSource* source : AudioManager::instance->Sfx()->GetSources())
        if (source->IsPlaying() && source->GetClip() && source->GetClip()->GetName() == "block-pop")
            pitches.push_back(source->GetPitch());
    // Ordered from the lowest pitch to the highest, so back() is the highest pop sounding, which
    // is the newest one while the pitch climbs.
    std::sort(pitches.begin(), pitches.end());
    return pitches;
}

class BlockFeedbackTest : public GameFixture {};

TEST_F(BlockFeedbackTest, EachQuicklySwallowedBlockPopsHigherWithALightTickAtMostEveryFewFrames) {
    engine::LogCapture log;
    Manager().SetLevelConditions(100, 0, false);
    StartPlaying();
    const auto ticks = [&log] {
        int count = 0;
        // Adds 1 for each line that starts with the haptics text; the log is the only trace a
        // vibration leaves here.
        for (const std::string& line : log.Messages(engine::LogLevel::Info)) count += line.starts_with("Haptics: vibrate");
        return count;
    };
    // Ticks logged while the level started are subtracted later, so only those of the swallowed
    // blocks count.
    const int ticksBefore = ticks();
    // Three blocks 0.1 s apart, then two in the same frame.
    std::vector<float> newest;
    for (int i = 0; i < 3; ++i) {
        Manager().CubeDestroyed(Block(CubeType::BLOCK));
        ASSERT_FALSE(PopPitches().empty()) << "block " << i << " made no pop";
        // Read before the frames below run, while the new pop is sure to be sounding.
        newest.push_back(PopPitches().back());
        game->RunFrames(6);
    }
    // The first pop is already one step above the normal pitch of 1.
    EXPECT_NEAR(newest[0], 1.0f + GameManager::GEM_PITCH_STEP, 1e-4f);
    EXPECT_GT(newest[1], newest[0]) << "the pitch climbs";
    EXPECT_GT(newest[2], newest[1]);
    const size_t sounding = PopPitches().size();
    Manager().CubeDestroyed(Block(CubeType::BLOCK));
    Manager().CubeDestroyed(Block(CubeType::BLOCK));
    EXPECT_EQ(PopPitches().size(), sounding + 1) << "a heap falling at once pops once";
    // The blocks fall at 0, 0.1 and 0.2 s and two more at 0.3 s: five blocks, but only two ticks.
    EXPECT_EQ(ticks() - ticksBefore, 2) << "0.1 s apart is too close for a second tick";
}

}  // namespace
}  // namespace gameplaytest
