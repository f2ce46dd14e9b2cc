// The skip button in the assembled game, headless, on a network that takes the rewarded ad but
// never reports on it: after the bound the player is told to try later and time runs again.
#include <gtest/gtest.h>

#include "src/core/MessageManager.h"
#include "src/services/ads/AdConfigBase.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/menus/InGameMenu.h"
#include "src/ui/menus/SkipLevelButton.h"
#include "src/ui/settings/MessageBox.h"
#include "tests/ui/GameUiFixture.h"

namespace {

using namespace blockfall;

class AdSkipLevelTest : public menustest::GameUiFixture {
protected:
    float TimeScale() { return game->GetWorld().GetTime().timeScale; }
    SkipLevelButton& Skip() { return *Object("InGameMenu/SkipButton").GetComponent<SkipLevelButton>(); }
};

TEST_F(AdSkipLevelTest, AnAdThatNeverReportsBackFailsTheSkipAfterTheBoundAndTimeRunsAgain) {
    CommandLine options;
    options.adsSdk = {"showOutcome=never-answers"};
    StartGame(options);
    ASSERT_TRUE(game->RunUntil([] { return AdManager::instance->IsRewardedAdReady(); }, 10 * 60));
    const float bound = AdConfigBase::instance->rewardedAdShowTimeout;
    ASSERT_EQ(bound, AdConfigBase::REWARDED_AD_SHOW_TIMEOUT) << "the game ships the default bound";

    TouchLevel();
    RunSeconds(0.7f);
    ASSERT_TRUE(Ui().IsActive<InGameMenu>());
    Settle();
    Tap(Object("InGameMenu/SkipButton"));
    ASSERT_TRUE(Skip().IsSkipPending());
    EXPECT_FLOAT_EQ(TimeScale(), SkipLevelButton::AD_TIME_SCALE);
    EXPECT_TRUE(MessageManager::instance->AskBool(AdProviderInterface::FULL_SCREEN_AD_QUERY)) << "the ad is up";

    RunSeconds(bound - 1.0f);
    EXPECT_TRUE(Skip().IsSkipPending()) << "a real ad may take this long";
    EXPECT_FLOAT_EQ(TimeScale(), SkipLevelButton::AD_TIME_SCALE);
    RunSeconds(1.5f);
    EXPECT_FALSE(Skip().IsSkipPending()) << "the failure callback ran";
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(Ui().IsActive<MessageBox>());
    EXPECT_EQ(Ui().Get<MessageBox>()->GetMessage(), "Please try again later");
    EXPECT_EQ(CountEvents("Events.Progression.SkipLevel"), 0);
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

}  // namespace
