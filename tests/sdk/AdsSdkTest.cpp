// The ads SDK stand-in's configuration and its full-screen test ad without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/ads/MobileAds.h"
#include "tests/TestSupport.h"

using namespace sdk::ads;

namespace {

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build sets no asset path. It is relative, so the tests must then run from the
// folder that holds `assets`.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

// Apply splits at the first `=`, so the quoted JSON value `"x=y"` keeps its own sign.
// `never-answers` and `never` are bare words, 0.25 is a JSON number. The settings are one object
// throughout, so each assignment adds to those before it.
TEST(AdsSdkSettingsTest, TheShippedFileLoadsAndOverridesTakeJsonOrBareWords) {
    std::string error;
    std::optional<AdsSdkSettings> settings =
        AdsSdkSettings::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / AdsSdkSettings::FILE_NAME, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->showOutcome, ShowOutcome::WATCHED);
    for (const char* assignment : {"showOutcome=never-answers", "loadLatencySeconds=never", "fillRate=0.25",
                                   "rewardAfterCloseSeconds=0.2", "appId=\"x=y\"", "headlessCountdownFrames=0"})
        EXPECT_TRUE(settings->Apply(assignment, error)) << assignment << ": " << error;
    EXPECT_EQ(settings->showOutcome, ShowOutcome::NEVER_ANSWERS);
    // The word `never` is kept as an absent latency, not as a very large number.
    EXPECT_FALSE(settings->loadLatencySeconds.has_value());
    EXPECT_FLOAT_EQ(settings->fillRate, 0.25f);
    EXPECT_EQ(settings->rewardAfterCloseSeconds, std::optional<float>(0.2f));
    EXPECT_EQ(settings->appId, "x=y");
}

TEST(AdsSdkSettingsTest, BadValuesAreRefusedAndNamed) {
    // Each pair is an assignment and a part of its error. The value -0.1 lies just under the
    // range, 1.5 is a number but not a whole one, and `=1` has an empty key.
    const std::pair<const char*, const char*> cases[] = {
        {"fillRate=-0.1", "field \"fillRate\": must be a number from 0 to 1"},
        {"showOutcome=maybe", "field \"showOutcome\": must be \"watched\""},
        {"countdownSeconds=soon", "field \"countdownSeconds\": must be seconds from 0 to 3600"},
        {"headlessCountdownFrames=1.5", "field \"headlessCountdownFrames\": must be a whole number"},
        {"=1", "expected key=value"},
        {"speed=1", "unknown field \"speed\""},
    };
    for (const auto& [assignment, expected] : cases) {
        AdsSdkSettings settings;
        std::string error;
        EXPECT_FALSE(settings.Apply(assignment, error)) << assignment;
        EXPECT_NE(error.find(expected), std::string::npos) << assignment << ": " << error;
    }
    // Load checks values as Apply does and puts the file name before the field, so the message
    // tells where the bad value came from.
    testsupport::TempDir dir;
    std::ofstream(dir.Path() / "AdsSdk.json") << R"({"loadLatencySeconds": -2})";
    std::string error;
    EXPECT_FALSE(AdsSdkSettings::Load(dir.Path() / "AdsSdk.json", error));
    EXPECT_NE(error.find("AdsSdk.json: field \"loadLatencySeconds\""), std::string::npos) << error;
}

// The countdown is counted in frames here, not in seconds. The test follows one ad through load,
// show, reward and close, and then shows it again to see it refused.
TEST(TestAdTest, WithoutAWindowTheAdRunsItsFramesThenEarnsAndCloses) {
    engine::World world;
    world.RegisterScene("Test", nullptr);
    world.LoadScene("Test");
    AdsSdkSettings settings;
    // With no latency, initialisation and loading still need a frame each to arrive, hence the
    // RunFrame after Initialize and after LoadAd.
    settings.initLatencySeconds = 0.0f;
    settings.loadLatencySeconds = 0.0f;
    settings.headlessCountdownFrames = 20;
    MobileAds ads(world, settings);
    ads.Initialize(nullptr);
    world.RunFrame(1.0f / 60.0f);
    std::shared_ptr<RewardedAd> ad = ads.CreateRewardedAd("unit");
    std::vector<std::string> events;
    std::mutex mutex;
    // Appends under a lock, so callbacks arriving on different threads cannot damage the list.
    // Both handlers share it, which keeps the order of reward and close.
    auto record = [&](const char* what) {
        std::lock_guard lock(mutex);
        events.push_back(what);
    };
    ad->OnUserEarnedReward.Subscribe([&](const Reward&) { record("reward"); });
    ad->OnAdClosed.Subscribe([&] { record("closed"); });
    ad->LoadAd({});
    world.RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    // This frame puts the card in the scene, so the lookups come after it.
    world.RunFrame(1.0f / 60.0f);
    engine::SceneObject* countdown = world.Find("TestAd/Card/Countdown");
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(world.Find("TestAd/Card/Title"), nullptr);
    EXPECT_EQ(world.Find("TestAd/Card/Title")->GetComponent<engine::Text>()->text, "Test Ad");
    // With the frame after Show, 18 more make 19, one short of the 20 in the settings, so nothing
    // may have fired. Four more make 23 and carry the ad past its end.
    for (int frame = 0; frame < 18; ++frame) world.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(events.empty()) << "still counting down";
    EXPECT_TRUE(ads.IsShowingFullScreenAd());
    for (int frame = 0; frame < 4; ++frame) world.RunFrame(1.0f / 60.0f);
    // The reward must come before the close, so the comparison is with the whole list in order.
    EXPECT_EQ(events, (std::vector<std::string>{"reward", "closed"}));
    EXPECT_FALSE(ads.IsShowingFullScreenAd());
    EXPECT_EQ(world.Find("TestAd"), nullptr);
    // An ad can be shown once. The refusal is delivered in a later frame and not inside Show,
    // which is why the handler can still be added after the call.
    ad->Show();  // spent
    std::atomic<bool> refused = false;
    ad->OnAdFailedToShow.Subscribe([&](const AdError& error) { refused = error.code == AdError::NOT_READY; });
    world.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(refused);
}

}  // namespace
