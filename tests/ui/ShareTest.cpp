// Sharing the game from the start menu: the shipped icon goes to the share sheet with the share
// text, and a share is reported only when one went out.
#include <filesystem>
#include <string>

#include <stb/stb_image.h>

#include "engine/files/Files.h"
#include "sdk/analytics/AnalyticsSdk.h"
#include "sdk/analytics/AnalyticsSettings.h"
#include "sdk/share/ShareSheet.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/social/SocialManager.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

class ShareTest : public GameUiFixture {
protected:
    void SetUp() override { StartGame(); }
    // "Social:Share" events written so far.
    int ShareReports() {
        if (sdk::AnalyticsSdk* sdk = Analytics::GetSdk()) sdk->Flush();
        int reports = 0;
        for (const nlohmann::json& event : analyticstest::ReadLines(data.Path() / sdk::AnalyticsSettings::EVENTS_FILE))
            reports += event["kind"] == "design" && event["id"] == "Social:Share";
        return reports;
    }
};

TEST_F(ShareTest, TheShareButtonSharesTheGamesIconAndReportsIt) {
    ASSERT_TRUE(Analytics::IsInitialized());
    const int shares = sdk::ShareSheet::GetShareCount();
    Settle();
    Tap(Object("StartMenu/ShareButton"));
    RunSeconds(SocialManager::BEFORE_ICON_SHARE_WAIT + 0.1f);
    ASSERT_EQ(sdk::ShareSheet::GetShareCount(), shares + 1) << "the shipped icon was shared";
    const sdk::ShareSheet::Share& share = *sdk::ShareSheet::GetLastShare();
    EXPECT_EQ(share.file, data.Path() / SocialManager::SHARE_PICTURES_FOLDER / SocialManager::SHARE_ICON_FILE);
    EXPECT_EQ(share.text, SocialManager::GetShareText());
    const std::optional<std::string> shipped =
        engine::ReadFile(engine::Paths::Current().streamingAssets / SocialManager::SHARE_ICON_FILE);
    ASSERT_TRUE(shipped);
    EXPECT_EQ(engine::ReadFile(share.file), shipped);
    int width = 0, height = 0, channels = 0;
    EXPECT_TRUE(stbi_info(share.file.string().c_str(), &width, &height, &channels)) << "a picture";
    EXPECT_EQ(width, height);
    EXPECT_EQ(ShareReports(), 1);
}

TEST_F(ShareTest, AShareThatDidNotGoOutIsNotReported) {
    // Headless, no frame can be captured: the screenshot share ends without sharing.
    const int shares = sdk::ShareSheet::GetShareCount();
    SocialManager::instance->ShareScreenshot();
    ASSERT_TRUE(game->RunUntil([] { return !SocialManager::instance->IsInProgress(); }, 600));
    EXPECT_EQ(sdk::ShareSheet::GetShareCount(), shares);
    EXPECT_EQ(ShareReports(), 0);
}

}  // namespace
}  // namespace menustest
