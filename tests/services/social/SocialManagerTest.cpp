// The social actions: the share text of each store, one action at a time, the profile opened in
// the app or on the web, and what reaches the share sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"
#include "sdk/share/ShareSheet.h"
#include "src/services/social/ScreenshotManager.h"
#include "src/services/social/SocialConfig.h"
#include "src/services/social/SocialManager.h"
#include "tests/persistence/SaveTestSupport.h"
#include "tests/services/social/SocialTestSupport.h"

using namespace blockfall;

namespace {

// Puts the social actions through whole runs and checks what arrives at the share sheet or the
// link opener. SocialManager handles one action at a time: a call marks it as in progress, frames
// carry it through its waits, and further calls are ignored until it is done. A screenshot share
// also needs the ScreenshotManager on the same object, whose capture function here writes a small
// file at once. Tests start an action, let time pass with RunSeconds and check the state between
// the waits.
constexpr float FRAME = 1.0f / 60.0f;
using Links = std::vector<std::string>;

class SocialManagerTest : public ::testing::Test {
protected:
    SocialManagerTest() {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        engine::SceneObject& managers = world.CreateObject("Managers");
        social = managers.AddComponent<SocialManager>();
        screenshots = managers.AddComponent<ScreenshotManager>();
        screenshots->SetCaptureFunction([](const std::filesystem::path& file) {
            std::ofstream(file) << "png";
            return true;
        });
        opener.emplace();
    }
    void RunSeconds(float seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.1 s gives 6 frames even if the division comes
        // out just below 6.
        for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) world.RunFrame(FRAME);
    }

    savetest::DataFolder folder;
    socialtest::StoreScope store{Store::GOOGLE_PLAY};
    engine::World world;
    SocialManager* social = nullptr;
    ScreenshotManager* screenshots = nullptr;
    std::optional<socialtest::RecordingOpener> opener;
};

TEST_F(SocialManagerTest, TheShareTextLinksToTheGameInTheTargetStore) {
    // The product name sits in a static config that outlives the test, so the old one is put back
    // at the end.
    const SocialConfig previous = SocialConfig::current;
    SocialConfig::current.productName = "Block Fall Deluxe";
    App::currentConfig.iOSAppId = "123456";
    // An undefined store gets the same link as Google Play. The text follows the target store at
    // the time of the call, so changing the config between calls is enough.
    for (auto [target, link] : {std::pair{Store::GOOGLE_PLAY, "https://play.google.com/store/apps/details?id=com.korvane.blockfall"},
                                std::pair{Store::UNDEFINED, "https://play.google.com/store/apps/details?id=com.korvane.blockfall"},
                                std::pair{Store::APP_STORE, "https://apps.apple.com/app/id123456"},
                                std::pair{Store::CAFE_BAZAAR, "https://cafebazaar.ir/app/?id=com.korvane.blockfall&ref=share"},
                                std::pair{Store::MYKET, "https://myket.ir/app/com.korvane.blockfall/"}}) {
        App::currentConfig.targetStore = target;
        // The hashtag is the product name without its spaces: Block Fall Deluxe becomes
        // #BlockFallDeluxe.
        EXPECT_EQ(SocialManager::GetShareText(), std::string("Have you ever played Block Fall Deluxe?\nDownload it for free "
                                                             "from here:\n") + link + "\n\n#BlockFallDeluxe");
    }
    EXPECT_EQ(SocialManager::GetShareTitle(), "Share Block Fall Deluxe");
    EXPECT_EQ(SocialManager::GetShareSubject(), "Block Fall Deluxe");
    SocialConfig::current = previous;
}

TEST_F(SocialManagerTest, TappingShareTwiceQuicklySharesOneScreenshot) {
    const int shares = sdk::ShareSheet::GetShareCount();
    // All four calls come before a frame has run. The first holds the manager, so the other three,
    // though of different kinds, are dropped and not queued: a second later there is one share and
    // no opened link.
    social->ShareScreenshot();
    social->ShareScreenshot();
    social->ShareSimple();
    social->OpenInstagram();
    RunSeconds(1.0f);
    EXPECT_FALSE(social->IsInProgress());
    ASSERT_EQ(sdk::ShareSheet::GetShareCount(), shares + 1);
    const sdk::ShareSheet::Share& share = *sdk::ShareSheet::GetLastShare();
    EXPECT_EQ(share.file, std::filesystem::absolute(folder.Root() / "Screenshots" / "Screenshot-1.png"));
    EXPECT_EQ(share.title, SocialManager::GetShareTitle());
    EXPECT_EQ(share.subject, SocialManager::GetShareSubject());
    EXPECT_EQ(share.text, SocialManager::GetShareText());
    EXPECT_TRUE(opener->Links().empty()) << "the profile was not opened meanwhile";

    social->ShareScreenshot();
    RunSeconds(1.0f);
    ASSERT_EQ(sdk::ShareSheet::GetShareCount(), shares + 2);
    EXPECT_EQ(sdk::ShareSheet::GetLastShare()->file.filename(), "Screenshot-2.png");
}

TEST_F(SocialManagerTest, AFailedScreenshotSharesNothingAndFreesTheButton) {
    // Returning false ends the capture, and the share has to end with it; a manager still in
    // progress would ignore later taps.
    screenshots->SetCaptureFunction([](const std::filesystem::path&) { return false; });
    engine::LogCapture log;
    const int shares = sdk::ShareSheet::GetShareCount();
    social->ShareScreenshot();
    RunSeconds(0.5f);
    EXPECT_FALSE(social->IsInProgress());
    EXPECT_EQ(sdk::ShareSheet::GetShareCount(), shares);
}

TEST_F(SocialManagerTest, TheProfileOpensOnTheWebOnlyWhenTheAppDidNotTakeOver) {
    for (bool appTookOver : {true, false}) {
        opener.reset();
        opener.emplace();
        int callbacks = 0;
        social->OpenInstagram([&] { ++callbacks; });
        social->OpenInstagram([&] { ++callbacks; });  // ignored while the first runs
        RunSeconds(0.5f);
        // Waits for the first opener, so that a second one cannot overtake it in the record.
        ASSERT_EQ(opener->Links().size(), 1u);
        if (appTookOver) {
            engine::AppLifecycle& lifecycle = world.GetExtension<engine::AppLifecycle>();
            // Goes to the background and back with no frame between. Having been there is what
            // counts, so a player who returns before the check does not get the web page as well.
            lifecycle.SetInBackground(true);
            lifecycle.SetInBackground(false);
        }
        // At 1.1 s after the call the web page has been opened if it was needed, but the callback
        // is still to come. It has to arrive by 1.5 s when the app took over and by 2.0 s after
        // the web page.
        RunSeconds(0.6f);
        Links expected{"instagram://user?username=korvane_games"};
        if (!appTookOver) expected.push_back("https://www.instagram.com/korvane_games/");
        EXPECT_EQ(opener->Links(), expected) << "app took over: " << appTookOver;
        EXPECT_EQ(callbacks, 0);
        RunSeconds(appTookOver ? 0.4f : 0.9f);
        // Exactly one, so the callback of the ignored second call is not run.
        EXPECT_EQ(callbacks, 1) << "app took over: " << appTookOver;
        EXPECT_FALSE(social->IsInProgress());
    }
}

TEST_F(SocialManagerTest, TheIconIsCopiedOnceAndShared) {
    testsupport::TempDir streaming;
    // Points only the streaming assets at an empty folder; the copy still goes below the fixture's
    // data folder.
    engine::Paths paths = engine::Paths::Current();
    paths.streamingAssets = streaming.Path();
    engine::Paths::SetCurrent(paths);
    const int shares = sdk::ShareSheet::GetShareCount();
    {
        engine::LogCapture log;
        social->ShareSimple();
        // Checked before a frame runs: the missing icon is noticed within the call, so the manager
        // is not left busy.
        EXPECT_FALSE(social->IsInProgress()) << "no icon: nothing to share";
        RunSeconds(0.5f);
        EXPECT_EQ(sdk::ShareSheet::GetShareCount(), shares);
    }
    std::ofstream(streaming.Path() / "Icon.jpg") << "jpeg";
    social->ShareSimple();
    RunSeconds(0.1f);
    EXPECT_EQ(sdk::ShareSheet::GetShareCount(), shares) << "shared after 0.2 s";
    RunSeconds(0.2f);
    ASSERT_EQ(sdk::ShareSheet::GetShareCount(), shares + 1);
    const std::filesystem::path copy = folder.Root() / "SharePictures" / "Icon.jpg";
    EXPECT_EQ(sdk::ShareSheet::GetLastShare()->file, copy);
    EXPECT_EQ(engine::ReadFile(copy), "jpeg");

    // A share picture gone from its folder: the share sheet has nothing to send.
    std::filesystem::remove(copy);
    // A folder with the picture's name makes the path exist without being a file. The share is
    // then refused with an error, the count stays put and the manager is free again.
    std::filesystem::create_directory(copy);
    engine::LogCapture log;
    social->ShareSimple();
    RunSeconds(0.3f);
    EXPECT_EQ(sdk::ShareSheet::GetShareCount(), shares + 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Nothing shared: " + copy.string() + " is not a file"));
    EXPECT_FALSE(social->IsInProgress());
}

}  // namespace
