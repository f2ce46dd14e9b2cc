// The ad scheduler on the desktop stand-in SDK, through the frame loop: rewarded slots and their
// timeouts, a player waiting for an ad, every show outcome, interstitial pacing, the banner, the
// ads switches and the remote kill switch.
#include <stdexcept>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/services/analytics/RemoteConfigManager.h"
#include "tests/services/ads/AdsTestSupport.h"

using namespace blockfall;
using adstest::AdsWorld;
using adstest::FastSdk;
using State = AdManager::RewardedAdZoneState::State;

namespace {

// Each test builds an AdsWorld, which runs AdManager in a small game world on the desktop SDK, and
// moves time on with RunFrames or RunSeconds. Results are read from the recorded UI calls, the
// counted analytics events and the SDK's own counters. Requests made at 0 s fail because the SDK
// is not up yet; the interstitial and the banner are tried again at 5 s and the rewarded slots at
// 5.5 s. Many waits, such as 5.3 or 5.7 seconds, are chosen to end just after one of those
// moments.
constexpr float UNTIL_SLOTS_READY = 5.7f;  // seconds: the first pass fails before the SDK is up, the second loads

// Counts the answers instead of flagging them, so a callback that runs twice is noticed. The
// callbacks point back to this object, which therefore has to stay where it is while they can
// still run.
struct Answers {
    int success = 0;
    int failure = 0;
    AdManager::Callback OnSuccess() {
        return [this] { ++success; };
    }
    AdManager::Callback OnFailure() {
        return [this] { ++failure; };
    }
};

TEST(AdZoneNameTest, CamelCaseDropsDashesAndCapitalisesWhatFollows) {
    const std::pair<const char*, const char*> cases[] = {
        {"second-chance", "SecondChance"},
        {"rewarded-1", "Rewarded1"},
        {"skins-menu-extra-gems", "SkinsMenuExtraGems"},
        {"SKIP-LEVEL", "SkipLevel"},
        {"", ""},
    };
    // The first letter of each part is capitalised and the rest lowered, so SKIP-LEVEL gives
    // SkipLevel. This is the form zone names take in the analytics ids, as in
    // Monetization:RewardedAd:SecondChance:Start.
    for (const auto& [zone, expected] : cases) EXPECT_EQ(AdManager::GetAdZoneNameCamelCase(zone), expected) << zone;
}

TEST(AdErrorTest, EachErrorShowsItsMessage) {
    savetest::DataFolder folder;
    AdsWorld<> world(folder);
    world.RunFrames(1);
    for (AdError error : {AdError::NO_INTERNET, AdError::TRY_LATER, AdError::WATCH_COMPLETELY, AdError::CRITICAL})
        AdManager::OnAdError(error);
    EXPECT_EQ(world.ui->calls,
              (std::vector<std::string>{"ShowMessage No Internet connection", "ShowMessage Please try again later",
                                        "ShowMessage Please watch the ad completely", "ShowMessage "}));
}

TEST(AdSlotTest, SlotsLoadOnceTheSdkIsUpAndReportEachStep) {
    savetest::DataFolder folder;
    AdsWorld<> world(folder);
    world.RunFrames(1);
    EXPECT_EQ(world.Slot("rewarded-1"), State::IDLE) << "the first pass comes before the SDK is initialised";
    world.RunSeconds(5.4f);
    // The attempts at 0 s never reached the SDK, so its counter holds only the two requests made
    // at 5 s.
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 2) << "only the interstitial and the banner so far";
    world.RunSeconds(UNTIL_SLOTS_READY - 5.4f);
    for (const char* zone : {"rewarded-1", "rewarded-2", "rewarded-3"}) EXPECT_EQ(world.Slot(zone), State::READY) << zone;
    // Analytics counts the failed attempt at 0 s as well as the one at 5.5 s, unlike the SDK's
    // counter, and only the second led to a load.
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:Rewarded2:Request"), 2);
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:Rewarded2:Load"), 1);
    EXPECT_TRUE(world.ads->IsRewardedAdReady());
}

TEST(AdSlotTest, ALoadWithoutAnswerIsGivenUpAfterTwentySecondsAndRequestedAgain) {
    savetest::DataFolder folder;
    sdk::ads::AdsSdkSettings sdk = FastSdk();
    sdk.loadLatencySeconds.reset();  // the network never answers
    AdsWorld<> world(folder, sdk);
    // The interstitial and the banner are requested at 0 s (failed: the SDK is not up) and at 5 s,
    // the rewarded slots at 5.5 s.
    world.RunSeconds(6.0f);
    ASSERT_EQ(world.Slot("rewarded-1"), State::LOADING);
    ASSERT_TRUE(world.ads->interstitialAdLoading);
    ASSERT_TRUE(world.ads->bannerAdLoading);
    // One interstitial, one banner and three rewarded slots.
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 5);

    // The interstitial and the banner give theirs up just after 25 s and ask again at once.
    world.RunSeconds(18.9f);
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 5);
    world.RunSeconds(0.2f);
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 7);
    // Requested at 0, 5 and 25 s.
    EXPECT_EQ(world.CountDesign("Monetization:InterstitialAd:Request"), 3);
    EXPECT_EQ(world.ads->currentInterstitialAdZoneTryCount, 2) << "the timeout counts as a failed load";
    EXPECT_TRUE(world.ads->interstitialAdLoading);
    EXPECT_TRUE(world.ads->bannerAdLoading);
    EXPECT_EQ(world.Sdk().GetLiveInterstitialCount(), 1) << "the unanswered interstitial was destroyed";
    EXPECT_EQ(world.Sdk().GetLiveBannerViewCount(), 1) << "the new banner view replaced the stuck one";

    // Rewarded passes at 11, 16.5 and 22 s find the load younger than 20 s; the one at 27.5 s gives up on it.
    world.RunSeconds(2.2f);
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 7);
    world.RunSeconds(0.4f);
    // The seven from before and one new request for each of the three slots.
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 10);
    EXPECT_EQ(world.Slot("rewarded-1"), State::LOADING);
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:Rewarded1:Request"), 3);
}

TEST(RewardedAdTest, AReadyAdIsHandedOverAtOnceAndItsSlotRefilled) {
    savetest::DataFolder folder;
    AdsWorld<> world(folder);
    world.RunSeconds(UNTIL_SLOTS_READY);
    Answers answers;
    world.ads->ShowRewardedAd("second-chance", answers.OnSuccess(), answers.OnFailure());
    // Counts the idle slots, so the test does not depend on which of the three ready ones is
    // picked.
    int idle = 0;
    for (const char* zone : {"rewarded-1", "rewarded-2", "rewarded-3"}) idle += world.Slot(zone) == State::IDLE;
    EXPECT_EQ(idle, 1) << "the shown slot's ad is spent in the same frame";
    EXPECT_TRUE(world.ui->calls.empty()) << "no waiting overlay";
    world.RunFrames(2);
    EXPECT_TRUE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY));
    EXPECT_NE(world.world.Find("TestAd/Card/Title"), nullptr) << "the test ad is drawn";
    world.RunSeconds(0.6f);
    EXPECT_EQ(answers.success, 1);
    EXPECT_EQ(answers.failure, 0);
    EXPECT_FALSE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY));
    // The show is reported under the placement the caller asked for, not under the name of the
    // slot that supplied the ad.
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SecondChance:Start"), 1);
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SecondChance:Finish"), 1);
    for (const char* zone : {"rewarded-1", "rewarded-2", "rewarded-3"})
        EXPECT_EQ(world.Slot(zone), State::READY) << zone << " is loaded again 0.3 s after the show";
}

TEST(RewardedAdTest, EachShowOutcomeRunsOneCallbackAndTellsThePlayerWhatHappened) {
    struct Case {
        sdk::ads::ShowOutcome outcome;
        int success, failure;
        std::vector<std::string> ui;
    };
    // The columns are outcome, successes, failures and expected UI calls. An ad that fails to show
    // runs the failure callback without a message; closing early and never answering each have
    // their own text.
    const Case cases[] = {
        {sdk::ads::ShowOutcome::WATCHED, 1, 0, {}},
        {sdk::ads::ShowOutcome::CLOSED_EARLY, 0, 1, {"ShowMessage Please watch the ad completely"}},
        {sdk::ads::ShowOutcome::FAILS_TO_SHOW, 0, 1, {}},
        {sdk::ads::ShowOutcome::NEVER_ANSWERS, 0, 1, {"ShowMessage Please try again later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sdk::ads::AdsSdkSettings::OutcomeName(c.outcome)));
        savetest::DataFolder folder;
        sdk::ads::AdsSdkSettings sdk = FastSdk();
        sdk.showOutcome = c.outcome;
        AdsWorld<> world(folder, sdk);
        // The run after the request lasts 2 seconds, so the bound of 1.5 falls inside it and the
        // NEVER_ANSWERS case can finish.
        AdConfigBase::instance->rewardedAdShowTimeout = 1.5f;  // seconds; the others answer well before
        world.RunSeconds(UNTIL_SLOTS_READY);
        Answers answers;
        world.ads->ShowRewardedAd("skip-level", answers.OnSuccess(), answers.OnFailure());
        world.RunSeconds(2.0f);
        EXPECT_EQ(answers.success, c.success);
        EXPECT_EQ(answers.failure, c.failure);
        EXPECT_EQ(world.ui->calls, c.ui);
        // Finish is reported only for a watched ad, so its count equals the expected number of
        // successes.
        EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SkipLevel:Finish"), c.success);
    }
}

TEST(RewardedAdTest, AnAdThatOutlastsTheBoundFailsOnRealTimeAndItsLateRewardIsDropped) {
    savetest::DataFolder folder;
    sdk::ads::AdsSdkSettings sdk = FastSdk();
    // 300 frames are 5 seconds at 60 frames a second, against a bound of 2.
    sdk.headlessCountdownFrames = 5 * 60;  // a longer ad than the bound allows
    AdsWorld<> world(folder, sdk);
    AdConfigBase::instance->rewardedAdShowTimeout = 2.0f;
    world.RunSeconds(UNTIL_SLOTS_READY);
    Answers answers;
    world.ads->ShowRewardedAd("skip-level", answers.OnSuccess(), answers.OnFailure());
    // On scaled time the 2 seconds run below would count as about 0.002, and the bound would not
    // be reached.
    world.world.GetTime().timeScale = 0.001f;  // as the skip button leaves it: the bound is real time
    world.RunSeconds(1.9f);
    EXPECT_EQ(answers.failure, 0);
    EXPECT_TRUE(world.ui->calls.empty());
    world.RunSeconds(0.2f);
    EXPECT_EQ(answers.failure, 1);
    EXPECT_EQ(world.ui->calls, std::vector<std::string>{"ShowMessage Please try again later"});
    // Reaching the bound answers the caller but does not take the ad off the screen.
    ASSERT_TRUE(world.Sdk().IsShowingFullScreenAd());
    // Brings the time since the request to 5.6 seconds, past the end of the ad. Its reward now
    // arrives for a request that has already failed, and it must neither grant anything nor add a
    // second answer.
    world.RunSeconds(3.5f);
    ASSERT_FALSE(world.Sdk().IsShowingFullScreenAd()) << "watched to the end: the reward came late";
    EXPECT_EQ(answers.success, 0);
    EXPECT_EQ(answers.failure, 1);
    EXPECT_EQ(world.ui->calls.size(), 1u);
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SkipLevel:Finish"), 0);
}

// Overrides only the showing, so the slots load as usual and the exception arises at the moment a
// ready ad is shown.
struct ThrowingShowProvider final : AdProviderInterface {
    using AdProviderInterface::AdProviderInterface;
    void ShowRewardedAd(const std::string&, const std::string&, ZoneCallback, ZoneCallback, ZoneCallback,
                        AdHandle) override {
        throw std::runtime_error("the network is gone");
    }
};

TEST(RewardedAdTest, AShowThatThrowsFailsAtOnceNotAtTheShowsBound) {
    savetest::DataFolder folder;
    AdsWorld<ThrowingShowProvider> world(folder);
    world.RunSeconds(UNTIL_SLOTS_READY);
    Answers answers;
    world.ads->ShowRewardedAd("skip-level", answers.OnSuccess(), answers.OnFailure());
    // No frame has run since the request, so the exception was turned into the failure callback
    // inside ShowRewardedAd itself.
    EXPECT_EQ(answers.failure, 1);
    EXPECT_EQ(world.ui->calls, std::vector<std::string>{"ShowMessage Please try again later"});
    // Gives a second answer time to turn up; the sum below must stay at one.
    world.RunSeconds(1.0f);
    EXPECT_EQ(answers.success + answers.failure, 1);
}

TEST(RewardedAdTest, APlayerWaitingForAnAdIsToldToTryLaterAfterThreeSeconds) {
    savetest::DataFolder folder;
    sdk::ads::AdsSdkSettings sdk = FastSdk();
    // No load request is filled, so the slots stay without an ad however often they are tried.
    sdk.fillRate = 0.0f;
    AdsWorld<> world(folder, sdk);
    world.RunSeconds(6.0f);
    ASSERT_FALSE(world.ads->IsRewardedAdReady());
    Answers answers;
    world.ads->ShowRewardedAd("bonus-level", answers.OnSuccess(), answers.OnFailure());
    EXPECT_EQ(world.ui->calls, std::vector<std::string>{"OnAdRequested"});
    world.RunSeconds(2.9f);
    EXPECT_EQ(answers.failure, 0) << "still waiting at 2.9 s";
    // Brings the wait to 3.05 seconds, just past the limit of three.
    world.RunSeconds(0.15f);
    EXPECT_EQ(answers.failure, 1);
    // OnAdRequested opens the wait and OnAdRequestOver ends it, after the message.
    EXPECT_EQ(world.ui->calls, (std::vector<std::string>{"OnAdRequested", "ShowMessage Please try again later",
                                                         "OnAdRequestOver"}));
    // Slot passes continue during these ten seconds, and none of them may answer the finished
    // request again.
    world.RunSeconds(10.0f);
    EXPECT_EQ(answers.success, 0);
    EXPECT_EQ(answers.failure, 1);
}

TEST(RewardedAdTest, ANewRequestFailsThePendingOneSoItsCallerHearsBack) {
    // Waiting for an ad that never comes.
    {
        savetest::DataFolder folder;
        sdk::ads::AdsSdkSettings sdk = FastSdk();
        sdk.fillRate = 0.0f;
        AdsWorld<> world(folder, sdk);
        world.RunSeconds(6.0f);
        Answers first, second;
        world.ads->ShowRewardedAd("skip-level", first.OnSuccess(), first.OnFailure());
        world.RunSeconds(1.0f);
        // The second request ends the first one's wait before starting its own: the first caller's
        // failure callback runs and OnAdRequestOver is called, without a message, and then
        // OnAdRequested comes again.
        world.ads->ShowRewardedAd("roulette", second.OnSuccess(), second.OnFailure());
        EXPECT_EQ(first.failure, 1) << "the skip button gets its answer and can restore the time scale";
        // Long enough for the second request's own three-second wait, which starts anew and is not
        // shortened by the second the first had waited.
        world.RunSeconds(3.1f);
        EXPECT_EQ(first.failure, 1);
        EXPECT_EQ(second.failure, 1);
        EXPECT_EQ(world.ui->calls, (std::vector<std::string>{"OnAdRequested", "OnAdRequestOver", "OnAdRequested",
                                                             "ShowMessage Please try again later", "OnAdRequestOver"}));
    }
    // An ad on screen whose network never answers.
    {
        savetest::DataFolder folder;
        sdk::ads::AdsSdkSettings sdk = FastSdk();
        sdk.showOutcome = sdk::ads::ShowOutcome::NEVER_ANSWERS;
        AdsWorld<> world(folder, sdk);
        world.RunSeconds(UNTIL_SLOTS_READY);
        Answers first, second;
        world.ads->ShowRewardedAd("skip-level", first.OnSuccess(), first.OnFailure());
        world.RunSeconds(1.0f);
        world.ads->ShowRewardedAd("skip-level", second.OnSuccess(), second.OnFailure());
        world.RunSeconds(1.0f);
        EXPECT_EQ(first.failure, 1);
        // The second show is still open after one second, so it has no answer yet; only the first
        // was failed by the new request.
        EXPECT_EQ(first.success + second.success + second.failure, 0);
    }
}

// ---- interstitials -------------------------------------------------------------------------------

class InterstitialTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    // Declared after the folder because it is built from it, and members are initialised in the
    // order of declaration.
    AdsWorld<> world{folder};
    bool bonusLevel = false;

    void SetUp() override {
        // The listener reads the member each time it is asked, so a test can switch bonus levels
        // on and off between scenes.
        MessageManager::instance->Listen("IsBonusLevel", [this] { return bonusLevel; });
        world.RunSeconds(5.3f);  // the first interstitial is loaded
        ASSERT_TRUE(world.ads->IsInterstitialAdReady());
    }
    // A game-scene start, after a level was played or not.
    void SceneStart(bool levelPlayed) {
        // Progression::Start marks a level as played; Core::Init is the scene start at which an
        // interstitial may appear. The order matters, since the ad belongs to the level played
        // before the scene.
        if (levelPlayed) world.Raise<Events::Progression::Start>();
        world.Raise<Events::Core::Init>();
        world.RunSeconds(1.0f);
    }
    int Shown() const { return world.CountDesign("Monetization:InterstitialAd:Start"); }
};

TEST_F(InterstitialTest, OneFollowsEachPlayedLevelButNeverTheFirstSceneANonLevelOrABonusLevel) {
    SceneStart(true);
    EXPECT_EQ(Shown(), 0) << "the first game scene since launch";
    SceneStart(true);
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(world.Sdk().IsShowingFullScreenAd() || world.world.Find("TestAd") == nullptr);
    // A new interstitial arrives only with a later load, so without this wait the scenes below
    // might show nothing merely because none was ready.
    world.RunSeconds(5.5f);  // the next one loads
    SceneStart(false);
    EXPECT_EQ(Shown(), 1) << "no level was started since the previous scene";
    bonusLevel = true;
    SceneStart(true);
    EXPECT_EQ(Shown(), 1) << "a bonus level";
    bonusLevel = false;
    // The interstitial loaded earlier is still available, as neither of the two refused scenes
    // used it.
    SceneStart(true);
    EXPECT_EQ(Shown(), 2);
    // Counts the two shows; the scenes that were passed over add nothing.
    EXPECT_EQ(world.ads->sessionInterstitialAdCount, 2);
    EXPECT_EQ(world.Sdk().GetLiveInterstitialCount(), 1) << "shown ones are released; the next one is loaded";
}

TEST_F(InterstitialTest, AnAttemptCountsEvenWithNothingLoadedAndARewardedAdRestartsTheInterval) {
    world.ads->interstitialAdInterval = 30.0f;
    // The first game scene shows nothing, so both counted attempts come from the direct calls
    // below, which do not wait for the interval.
    SceneStart(true);
    world.ads->ShowIntersitialAd();
    world.RunSeconds(1.0f);
    world.ads->ShowIntersitialAd();  // nothing loaded yet
    EXPECT_EQ(world.ads->sessionInterstitialAdCount, 2);
    // A Start event is reported for the attempt without a loaded ad too.
    EXPECT_EQ(Shown(), 2);
    world.RunSeconds(5.0f);
    ASSERT_TRUE(world.ads->IsInterstitialAdReady());
    EXPECT_FALSE(world.ads->ShouldShowInterstitialAd()) << "30 s have not passed since the last one";
    // Brings the time since the second attempt to 30 seconds. That attempt had nothing to show,
    // but it still restarted the interval.
    world.RunSeconds(25.0f);
    EXPECT_TRUE(world.ads->ShouldShowInterstitialAd());
    world.ads->ShowRewardedAd("roulette", nullptr, nullptr);
    world.RunSeconds(1.0f);
    EXPECT_FALSE(world.ads->ShouldShowInterstitialAd()) << "a rewarded ad restarts the interval";
}

// The pacing a player meets: the shipped file, and the plain rules (all zeros) as the defaults.
TEST(AdPacingConfigTest, TheShippedPacingSparesNewPlayersAndTheDefaultsAreThePlainRules) {
    std::string error;
    const std::optional<AdPacingConfig> shipped =
        AdPacingConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / AdPacingConfig::FILE_NAME, error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_EQ(shipped->interstitialIntervalSeconds, 45.0f);
    // 45 seconds between interstitials and 15 more after a rewarded ad.
    EXPECT_EQ(shipped->interstitialIntervalSeconds + shipped->afterRewardedAdExtraSeconds, 60.0f);
    EXPECT_EQ(shipped->firstInterstitialAfterLevel, 3);
    EXPECT_FALSE(shipped->interstitialAfterInLevelRestart);

    // A default-constructed configuration is what other tests pass for the plain pacing, so they
    // depend on these values.
    const AdPacingConfig plain;
    EXPECT_EQ(plain.interstitialIntervalSeconds, 0.0f);
    EXPECT_EQ(plain.firstInterstitialExtraSeconds, 0.0f);
    EXPECT_EQ(plain.afterRewardedAdExtraSeconds, 0.0f);
    EXPECT_EQ(plain.firstInterstitialAfterLevel, 0);
    EXPECT_TRUE(plain.interstitialAfterInLevelRestart);

    savetest::DataFolder folder;
    const std::filesystem::path bad = folder.Root() / "AdPacing.json";
    // A negative interval, a fractional level, a string in place of a bool, and a document that is
    // not an object. Each must be refused with an error that names the file.
    for (const char* text : {R"({"interstitialIntervalSeconds": -1})", R"({"firstInterstitialAfterLevel": 2.5})",
                             R"({"interstitialAfterInLevelRestart": "no"})", "[1]"}) {
        SCOPED_TRACE(text);
        std::ofstream(bad) << text;
        EXPECT_FALSE(AdPacingConfig::Load(bad, error));
        EXPECT_NE(error.find("AdPacing.json"), std::string::npos) << error;
    }
}

// Levels played one after another with an interstitial loaded for each scene start.
class InterstitialPacingTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    AdsWorld<> world{folder};
    int commonLevel = 1;

    void UsePacing(const AdPacingConfig& pacing) {
        world.config->UsePacing(pacing);
        // The pacing rules ask for the level by message, and the answer is whatever Play has set
        // last.
        MessageManager::instance->Listen("CommonLevel", [this] { return commonLevel; });
        MessageManager::instance->Listen("IsBonusLevel", [] { return false; });
        world.RunSeconds(5.3f);
        ASSERT_TRUE(world.ads->IsInterstitialAdReady());
        // Uses up the scene that never gets an interstitial, so the first Play is judged by the
        // pacing alone.
        world.Raise<Events::Core::Init>();  // the first game scene
    }
    // Plays `level` for `seconds`, then starts the next scene, after a restart from the in-level menu or not.
    void Play(int level, float seconds, bool inLevelRestart = false) {
        commonLevel = level;
        world.Raise<Events::Progression::Start>();
        world.RunSeconds(seconds);
        // Must come before Core::Init, because the decision about the ad is made at the scene
        // start.
        if (inLevelRestart) world.Raise<Events::Progression::Restart>();
        world.Raise<Events::Core::Init>();
        world.RunSeconds(1.0f);  // the ad shows and closes; the next one starts loading
    }
    int Shown() const { return world.CountDesign("Monetization:InterstitialAd:Start"); }
};

TEST_F(InterstitialPacingTest, TheShippedPacingWaitsForLevelThreeAndKeepsItsDistance) {
    std::string error;
    const std::optional<AdPacingConfig> shipped =
        AdPacingConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / AdPacingConfig::FILE_NAME, error);
    ASSERT_TRUE(shipped) << error;
    UsePacing(*shipped);
    Play(1, 30.0f);
    Play(2, 30.0f);
    EXPECT_EQ(Shown(), 0) << "none before level 3, however long the player has played";
    // The limit of 3 includes level 3 itself: the scene after it is the first that may show an ad.
    Play(3, 30.0f);
    EXPECT_EQ(Shown(), 1);
    Play(4, 30.0f);
    EXPECT_EQ(Shown(), 1) << "31 s since the last one";
    // 52 seconds have passed at this scene start (31, then 1 after the scene and 20 of play). That
    // is more than the 45 required, so only the restart rule holds the ad back.
    Play(4, 20.0f, true);
    EXPECT_EQ(Shown(), 1) << "an in-level restart is never followed by one";
    Play(4, 20.0f);
    EXPECT_EQ(Shown(), 2) << "73 s since the last one";

    world.RunSeconds(50.0f);
    world.ads->ShowRewardedAd("roulette", nullptr, nullptr);
    world.RunSeconds(1.0f);
    ASSERT_FALSE(world.Sdk().IsShowingFullScreenAd()) << "the rewarded ad closed";
    // At 51 seconds the plain interval of 45 is over but the 60 after a rewarded ad are not. The
    // next Play adds 1 and 10 seconds and reaches 62.
    Play(5, 50.0f);
    EXPECT_EQ(Shown(), 2) << "51 s after a rewarded ad";
    Play(6, 10.0f);
    EXPECT_EQ(Shown(), 3) << "62 s after a rewarded ad";
}

TEST_F(InterstitialPacingTest, ThePlainPacingShowsOneAfterEveryPlayedLevel) {
    UsePacing(AdPacingConfig{});
    for (int level = 1; level <= 3; ++level) {
        // Level 2 ends with an in-level restart, which the plain rules do not exclude. Six seconds
        // of play leave time for the next interstitial to load.
        Play(level, 6.0f, level == 2);
        EXPECT_EQ(Shown(), level) << "level " << level;
    }
    world.ads->ShowRewardedAd("roulette", nullptr, nullptr);
    world.RunSeconds(1.0f);
    // The scene starts about 7 seconds after the rewarded ad was requested, which is enough when
    // both the interval and the extra time are zero.
    Play(4, 6.0f);
    EXPECT_EQ(Shown(), 4) << "a rewarded ad adds nothing";
}

// Changes nothing but the answer about zones, which makes the manager alternate between a static
// and a video interstitial zone.
struct TwoZoneProvider final : AdProviderInterface {
    using AdProviderInterface::AdProviderInterface;
    bool HasMultipleInterstitialZones() const override { return true; }
};

TEST(InterstitialZoneTest, VideoAndStaticZonesAlternateAndAFailingZoneIsGivenUp) {
    savetest::DataFolder folder;
    sdk::ads::AdsSdkSettings sdk = FastSdk();
    // With no load ever filled, the count of tries in the current zone can climb to the point
    // where the zone is given up.
    sdk.fillRate = 0.0f;
    AdsWorld<TwoZoneProvider> world(folder, sdk);
    world.RunFrames(1);
    std::vector<bool> videos;
    for (int shown = 0; shown < 4; ++shown) {
        // Sets the session count directly to see the alternation alone: 0 and 2 choose the static
        // zone, 1 and 3 the video one.
        world.ads->sessionInterstitialAdCount = shown;
        videos.push_back(world.ads->ShouldNextInterstitialAdBeVideo(0));
    }
    EXPECT_EQ(videos, (std::vector<bool>{false, true, false, true}));
    world.ads->sessionInterstitialAdCount = 0;
    // Loads fail at 0, 5, 10, 15 and 20 s; the fifth gives the static zone up for the video one.
    world.RunSeconds(19.9f);
    EXPECT_EQ(world.ads->currentInterstitialAdZoneTryCount, 4);
    EXPECT_EQ(world.ads->sessionInterstitialAdSkipCount, 0);
    world.RunSeconds(0.2f);
    // The fifth failure, at 20 s, starts the count again for the other zone and records one skip.
    EXPECT_EQ(world.ads->currentInterstitialAdZoneTryCount, 0);
    EXPECT_EQ(world.ads->sessionInterstitialAdSkipCount, 1);
    // The session count is still 0, which chose the static zone before. The skip now shifts the
    // alternation by one step.
    EXPECT_TRUE(world.ads->ShouldNextInterstitialAdBeVideo(0));
}

// ---- banner, switches and the kill switch --------------------------------------------------------

TEST(BannerAdTest, TheBannerMakesRoomForCrossPromotionEveryThirdSceneWithoutLeakingViews) {
    savetest::DataFolder folder;
    AppConfig app;
    app.targetStore = Store::GOOGLE_PLAY;
    app.crossPromotion = true;
    app.crossPromotionLevelIncrement = 3;
    AdsWorld<> world(folder, FastSdk(), app);
    world.RunSeconds(5.3f);
    ASSERT_TRUE(world.ads->bannerAdVisible);
    std::vector<bool> visible;
    // With an increment of 3, the third and sixth scene starts go without a banner, and the starts
    // after them bring it back.
    for (int start = 1; start <= 7; ++start) {
        world.Raise<Events::Core::Init>();
        world.RunSeconds(0.3f);
        visible.push_back(world.ads->bannerAdVisible);
    }
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false, true, true, false, true}));
    EXPECT_EQ(world.Sdk().GetLiveBannerViewCount(), 1) << "each new view replaced the old one";
    EXPECT_NE(world.world.Find("TestBanners/Banner"), nullptr);
}

TEST(AdSwitchTest, WithAdsOffNothingIsRequestedOrShownAndARequestFailsAtOnce) {
    savetest::DataFolder folder;
    AppConfig app;
    app.ads = false;
    AdsWorld<> world(folder, FastSdk(), app);
    // Covers the passes at 0, 5, 5.5, 10 and 11 seconds, at which requests would otherwise be
    // made.
    world.RunSeconds(12.0f);
    EXPECT_EQ(world.Sdk().GetLoadRequestCount(), 0);
    EXPECT_FALSE(world.ads->IsRewardedAdReady());
    Answers answers;
    world.ads->ShowRewardedAd("second-chance", answers.OnSuccess(), answers.OnFailure());
    EXPECT_EQ(answers.failure, 1);
    // Only the message appears: with ads off, the request never enters the wait that OnAdRequested
    // would open.
    EXPECT_EQ(world.ui->calls, std::vector<std::string>{"ShowMessage Please try again later"});
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SecondChance:Start"), 1) << "the attempt is reported";
    EXPECT_EQ(world.CountDesign("Monetization:RewardedAd:SecondChance:Finish"), 0);
    world.RunSeconds(1.0f);
    EXPECT_EQ(world.world.Find("TestAd"), nullptr);
    EXPECT_EQ(world.world.Find("TestBanners"), nullptr);
}

TEST(AdSwitchTest, WithBannerAdsOffOnlyTheBannerStaysAway) {
    savetest::DataFolder folder;
    AppConfig app;
    app.bannerAds = false;
    AdsWorld<> world(folder, FastSdk(), app);
    // Long enough for the rewarded slots and the interstitial to load, so a missing banner is due
    // to the switch and not to the time.
    world.RunSeconds(UNTIL_SLOTS_READY);
    EXPECT_EQ(world.Sdk().GetLiveBannerViewCount(), 0);
    EXPECT_TRUE(world.ads->IsRewardedAdReady());
    EXPECT_TRUE(world.ads->IsInterstitialAdReady());
}

TEST(AdKillSwitchTest, OnlyAdMaxUnlimitedQuitsTheApplication) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"ad_max": "unlimited"})", true}, {R"({"ad_max": "5"})", false}, {R"({})", false}};
    for (const auto& [remoteConfig, quits] : cases) {
        SCOPED_TRACE(remoteConfig);
        savetest::DataFolder folder;
        // Written before the RemoteConfigManager is added, so the value is there when the manager
        // looks for it.
        std::ofstream(folder.Root() / "RemoteConfig.json") << remoteConfig;
        AdsWorld<> world(folder);
        world.managers->AddComponent<RemoteConfigManager>();
        world.RunSeconds(0.5f);
        // A numeric limit and a missing key must both leave the game running.
        EXPECT_EQ(world.world.GetInput().QuitRequested(), quits);
    }
}

}  // namespace
