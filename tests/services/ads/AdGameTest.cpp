// The ads in the assembled game, headless: the shipped pacing spares a new player's first level;
// with the plain pacing a level played and a soft restart bring an interstitial drawn over the
// next level, reported after the loads that preceded it.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/core/MessageManager.h"
#include "src/services/ads/AdConfigBase.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/services/analytics/Analytics.h"
#include "tests/gameplay/GameplayFixture.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;

namespace {

using gameplaytest::GameFixture;

class AdGameTest : public GameFixture {
protected:
    std::vector<std::string> MonetizationIds() {
        std::vector<std::string> ids;
        if (sdk::AnalyticsSdk* analytics = blockfall::Analytics::GetSdk()) analytics->Flush();
        for (const nlohmann::json& event : analyticstest::ReadLines(data.Path() / sdk::AnalyticsSettings::EVENTS_FILE))
            if (event["kind"] == "design" && event["id"].get<std::string>().starts_with("Monetization:"))
                ids.push_back(event["id"]);
        return ids;
    }
};

TEST_F(AdGameTest, APlayedLevelIsFollowedByAnInterstitialOverTheNextLevel) {
    game->RunFrames(6 * 60);  // the SDK is up and the first ads are loaded
    ASSERT_TRUE(AdManager::instance->IsInterstitialAdReady());
    ASSERT_TRUE(AdManager::instance->IsRewardedAdReady());
    game->RunFrames(60 * 60);
    StartPlaying();
    RestartLevel();
    game->RunFrames(30);
    EXPECT_FALSE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY))
        << "the shipped pacing shows none after level 1, a minute in";

    AdConfigBase::instance->SetPacing(AdPacingConfig{});
    AdManager::instance->interstitialAdInterval = 0.0f;
    StartPlaying();
    RestartLevel();
    game->RunFrames(30);
    EXPECT_TRUE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY));
    EXPECT_NE(game->GetWorld().Find("TestAd/Card/Title"), nullptr);
    const std::vector<std::string> ids = MonetizationIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), "Monetization:InterstitialAd:Start");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Monetization:InterstitialAd:Load"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Monetization:RewardedAd:Rewarded1:Load"), 1);
    game->RunFrames(60);
    EXPECT_FALSE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY)) << "it closed by itself";
}

}  // namespace
