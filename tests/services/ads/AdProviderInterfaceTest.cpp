// The network binding on the desktop stand-in SDK: loads before initialisation, the one answer of
// a shown rewarded ad, views that are destroyed when replaced or finished, and SDK events that
// arrive on the SDK's thread but reach the game on the frame loop.
#include <gtest/gtest.h>

#include <thread>

#include "engine/scene/World.h"
#include "sdk/ads/AdsSdkPresenter.h"
#include "src/core/GameTime.h"
#include "src/services/ads/AdProviderInterface.h"
#include "tests/services/ads/AdsTestSupport.h"

using namespace blockfall;
using adstest::FastSdk;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// The binding alone in a world, with the clocks.
class ProviderWorld {
public:
    explicit ProviderWorld(sdk::ads::AdsSdkSettings settings = FastSdk()) {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        engine::SceneObject& managers = world.CreateObject("Managers");
        managers.AddComponent<GameTime>();
        provider = managers.AddComponent<AdProviderInterface>(std::move(settings));
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    void Initialise() {
        provider->Init();
        RunFrames(2);
        ASSERT_TRUE(provider->adsInitialized);
    }
    AdHandle LoadRewarded() {
        AdHandle loaded;
        provider->LoadRewardedAd("rewarded-1", [&](const std::string&, AdHandle handle) { loaded = std::move(handle); },
                                 nullptr);
        RunFrames(10);
        return loaded;
    }
    float Now() const { return GameTime::realTime; }

    engine::World world;
    AdProviderInterface* provider = nullptr;
};

TEST(AdProviderTest, LoadsBeforeInitialisationFailAtOnceWithoutReachingTheNetwork) {
    sdk::ads::AdsSdkSettings settings = FastSdk();
    settings.initLatencySeconds = 1.0f;
    ProviderWorld world(settings);
    world.RunFrames(1);
    world.provider->Init();
    std::vector<std::string> answers;
    auto failed = [&](const std::string& zone, AdError error) {
        answers.push_back(zone + (error == AdError::TRY_LATER ? " try later" : " other"));
    };
    world.provider->LoadRewardedAd("rewarded-2", nullptr, failed);
    world.provider->LoadInterstitialAd("interstitial", nullptr, failed);
    world.provider->ShowBannerAd("banner", nullptr, failed);
    EXPECT_EQ(answers, (std::vector<std::string>{"rewarded-2 try later", "interstitial try later", "banner try later"}));
    EXPECT_EQ(world.provider->GetSdk()->GetLoadRequestCount(), 0);
    EXPECT_EQ(world.provider->GetSdk()->GetMediationAdapter().GetConsent(), std::optional<bool>(false));
    world.RunFrames(62);
    EXPECT_TRUE(world.provider->adsInitialized);
    EXPECT_TRUE(world.LoadRewarded().has_value()) << "a load after initialisation is answered";
}

TEST(AdProviderTest, AShownRewardedAdAnswersOnceWhateverOrderItsEventsCome) {
    struct Case {
        const char* what;
        sdk::ads::ShowOutcome outcome;
        std::optional<float> rewardAfterClose;
        int closeFrames;  // the close button is up this long before the ad closes
        std::string expected;
    };
    const Case cases[] = {
        {"reward, then close at once", sdk::ads::ShowOutcome::WATCHED, std::nullopt, 0, "reward"},
        {"reward, then close half a second later", sdk::ads::ShowOutcome::WATCHED, std::nullopt, 30, "reward"},
        {"close, then a reward within 0.05 s", sdk::ads::ShowOutcome::WATCHED, 0.02f, 0, "reward"},
        {"close, then a reward too late", sdk::ads::ShowOutcome::WATCHED, 0.5f, 0, "incomplete"},
        {"closed early", sdk::ads::ShowOutcome::CLOSED_EARLY, std::nullopt, 0, "incomplete"},
        {"fails to show", sdk::ads::ShowOutcome::FAILS_TO_SHOW, std::nullopt, 0, "failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdk::ads::AdsSdkSettings settings = FastSdk();
        settings.showOutcome = c.outcome;
        settings.rewardAfterCloseSeconds = c.rewardAfterClose;
        settings.headlessCloseFrames = c.closeFrames;
        ProviderWorld world(settings);
        world.Initialise();
        AdHandle ad = world.LoadRewarded();
        ASSERT_TRUE(ad.has_value());
        std::vector<std::string> answers;
        float closedAt = -1.0f, answeredAt = -1.0f;
        auto record = [&](const char* answer) {
            return [&, answer](const std::string& zone) {
                answers.push_back(answer);
                answeredAt = world.Now();
                EXPECT_EQ(zone, "second-chance");
            };
        };
        world.provider->ShowRewardedAd("second-chance", "rewarded-1", record("reward"), record("failure"),
                                       record("incomplete"), ad);
        for (int frame = 0; frame < 90; ++frame) {
            const bool showing = world.provider->GetSdk()->IsShowingFullScreenAd();
            world.RunFrames(1);
            if (showing && !world.provider->GetSdk()->IsShowingFullScreenAd()) closedAt = world.Now();
        }
        EXPECT_EQ(answers, std::vector<std::string>{c.expected});
        if (c.expected == "reward") {
            // Paid in front of the player, never behind the ad still on screen.
            ASSERT_GE(closedAt, 0.0f);
            EXPECT_GE(answeredAt, closedAt);
        }
        if (c.expected == "incomplete") {
            // Closed in one frame; the event drained in the next; then the 0.05 s wait.
            EXPECT_GE(answeredAt - closedAt, AdProviderInterface::REWARDED_CALLBACK_DELAY);
            EXPECT_LE(answeredAt - closedAt, AdProviderInterface::REWARDED_CALLBACK_DELAY + 3 * FRAME);
        }
    }
}

TEST(AdProviderTest, ReplacedBannersAndFinishedInterstitialsAreDestroyed) {
    ProviderWorld world;
    world.Initialise();
    sdk::ads::MobileAds& sdk = *world.provider->GetSdk();
    auto* presenter = world.world.Find(sdk::ads::MobileAds::OBJECT_NAME)->GetComponent<sdk::ads::AdsSdkPresenter>();
    int shown = 0;
    for (int cycle = 0; cycle < 3; ++cycle) {
        world.provider->ShowBannerAd("banner", [&](const std::string&) { ++shown; }, nullptr);
        world.RunFrames(10);
        world.provider->HideBannerAd("banner");
        world.RunFrames(1);
        EXPECT_EQ(presenter->GetBannerStripCount(), 0) << "hidden";
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(sdk.GetLiveBannerViewCount(), 1) << "every new view destroyed the one before";

    AdHandle interstitial;
    world.provider->LoadInterstitialAd("interstitial",
                                       [&](const std::string&, AdHandle handle) { interstitial = std::move(handle); },
                                       nullptr);
    world.RunFrames(10);
    ASSERT_TRUE(interstitial.has_value());
    world.provider->ShowInterstitialAd("interstitial", std::move(interstitial));
    world.RunFrames(2);
    EXPECT_TRUE(sdk.IsShowingFullScreenAd());
    EXPECT_EQ(sdk.GetLiveInterstitialCount(), 1) << "the ad on screen finishes";
    world.RunFrames(10);
    EXPECT_FALSE(sdk.IsShowingFullScreenAd());
    EXPECT_EQ(sdk.GetLiveInterstitialCount(), 0);

    sdk::ads::AdsSdkSettings noFill = FastSdk();
    noFill.fillRate = 0.0f;
    ProviderWorld empty(noFill);
    empty.Initialise();
    int failures = 0;
    empty.provider->ShowBannerAd("banner", nullptr, [&](const std::string&, AdError) { ++failures; });
    empty.provider->LoadInterstitialAd("interstitial", nullptr, [&](const std::string&, AdError) { ++failures; });
    empty.RunFrames(10);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(empty.provider->bottomBanner, nullptr);
    EXPECT_EQ(empty.provider->GetSdk()->GetLiveBannerViewCount(), 0);
    EXPECT_EQ(empty.provider->GetSdk()->GetLiveInterstitialCount(), 0);
}

TEST(AdProviderTest, SdkEventsComeFromTheSdkThreadButAnswersRunOnTheFrameLoop) {
    ProviderWorld world;
    world.Initialise();
    const std::thread::id main = std::this_thread::get_id();
    std::shared_ptr<sdk::ads::RewardedAd> ad = world.provider->GetSdk()->CreateRewardedAd("test-unit/rewarded-1");
    std::atomic<bool> raisedOnSdkThread = false;
    ad->OnAdLoaded.Subscribe([&] { raisedOnSdkThread = world.provider->GetSdk()->IsEventThread(); });
    ad->LoadAd({});
    std::thread::id answeredOn;
    world.provider->LoadRewardedAd("rewarded-1", [&](const std::string&, AdHandle) { answeredOn = std::this_thread::get_id(); },
                                   nullptr);
    world.RunFrames(10);
    EXPECT_TRUE(raisedOnSdkThread);
    EXPECT_EQ(answeredOn, main);
}

TEST(AdEventQueueTest, ActionsPostedFromManyThreadsRunOnTheDrainingThreadInPostingOrder) {
    AdEventQueue queue;
    constexpr int THREADS = 4, POSTS = 2000;
    std::vector<std::vector<int>> seen(THREADS);
    std::atomic<int> offMain = 0;
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < POSTS; ++i)
                queue.Post([&, t, i] {
                    if (std::this_thread::get_id() != main) ++offMain;
                    seen[t].push_back(i);
                });
        });
    int drained = 0;
    while (drained < THREADS * POSTS) drained += queue.Drain();
    for (std::thread& poster : posters) poster.join();
    drained += queue.Drain();
    EXPECT_EQ(drained, THREADS * POSTS);
    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(POSTS));
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
    }
}

}  // namespace
