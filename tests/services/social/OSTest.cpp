// Store pages, the rating page and the in-app review of each target store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "sdk/review/InAppReview.h"
#include "src/services/social/OS.h"
#include "src/services/social/SocialManager.h"
#include "tests/services/social/SocialTestSupport.h"

using namespace blockfall;
using Links = std::vector<std::string>;

namespace {

// Opens store and rating pages for one target store after another and checks the links that would
// leave the game. StoreScope picks the store and RecordingOpener collects the links, so both are
// set up before the OS call. An in-app review takes several frames, so the fixture keeps a world
// with a SocialManager, and the review tests call RunFrames before their final checks.
constexpr float FRAME = 1.0f / 60.0f;
// Both apps count as installed together, so the link has to follow the target store and not
// whichever app is present.
const std::vector<std::string> STORE_APPS = {OS::MYKET_PACKAGE, OS::CAFE_BAZAAR_PACKAGE};

class OSTest : public ::testing::Test {
protected:
    OSTest() {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        world.CreateObject("Managers").AddComponent<SocialManager>();
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    engine::World world;
};

TEST_F(OSTest, StorePagesOpenThroughTheTargetStore) {
    struct Case {
        Store store;
        bool storeAppInstalled;
        Links links;
    };
    // With its app installed, a store gets its own link scheme; without it, the store's web page.
    // Google Play gets the market link although neither listed app is present, and the last two
    // stores open nothing even with both.
    const Case cases[] = {
        {Store::GOOGLE_PLAY, false, {"market://details?id=com.other.game"}},
        {Store::MYKET, true, {"myket://details?id=com.other.game"}},
        {Store::MYKET, false, {"https://myket.ir/app/com.other.game/"}},
        {Store::CAFE_BAZAAR, true, {"bazaar://details?id=com.other.game"}},
        {Store::CAFE_BAZAAR, false, {"https://cafebazaar.ir/app/?id=com.other.game"}},
        {Store::APP_STORE, true, {}},
        {Store::UNDEFINED, true, {}},
    };
    for (const Case& c : cases) {
        // These objects last for one pass, so each case starts with an empty record of links.
        socialtest::StoreScope store(c.store);
        socialtest::RecordingOpener opener(c.storeAppInstalled ? STORE_APPS : std::vector<std::string>{});
        engine::LogCapture log;
        OS::OpenStorePage("com.other.game");
        EXPECT_EQ(opener.Links(), c.links) << "store " << int(c.store) << " installed " << c.storeAppInstalled;
    }
}

TEST_F(OSTest, TheRatingPageOpensInTheStoreAppOrSaysItIsMissing) {
    struct Case {
        Store store;
        bool storeAppInstalled;
        Links links;
        std::string message;
    };
    // Unlike a store page, the rating page has no web fallback: without the store app no link
    // opens and a warning names the missing app.
    const Case cases[] = {
        {Store::GOOGLE_PLAY, false, {"market://details?id=com.korvane.blockfall"}, ""},
        {Store::MYKET, true, {"myket://comment?id=com.korvane.blockfall"}, ""},
        {Store::MYKET, false, {}, "Myket is not installed on your device"},
        {Store::CAFE_BAZAAR, true, {"bazaar://details?id=com.korvane.blockfall"}, ""},
        {Store::CAFE_BAZAAR, false, {}, "Bazaar is not installed on your device"},
        {Store::APP_STORE, true, {}, ""},
    };
    for (const Case& c : cases) {
        socialtest::StoreScope store(c.store);
        socialtest::RecordingOpener opener(c.storeAppInstalled ? STORE_APPS : std::vector<std::string>{});
        engine::LogCapture log;
        OS::OpenRatePage(false);
        EXPECT_EQ(opener.Links(), c.links) << "store " << int(c.store);
        if (!c.message.empty()) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.message)) << c.message;
        }
    }
}

TEST_F(OSTest, TheInAppReviewRunsOnATemporaryObjectThatGoesAway) {
    socialtest::StoreScope store(Store::GOOGLE_PLAY);
    socialtest::RecordingOpener opener;
    // The counter belongs to the class and not to a test, so checks compare with its value
    // beforehand instead of zero.
    const int shown = sdk::InAppReview::GetShownCount();
    OS::OpenRatePage(true);
    ASSERT_NE(world.Find(OS::REVIEW_OBJECT_NAME), nullptr);
    RunFrames(1);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown) << "the review waits two frames";
    // Six frames in all cover the two-frame wait, the review and the removal of its object.
    RunFrames(5);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown + 1);
    EXPECT_EQ(world.Find(OS::REVIEW_OBJECT_NAME), nullptr);
    EXPECT_TRUE(opener.Links().empty());
}

TEST_F(OSTest, WithoutAnInAppReviewTheRatingPageOpensInstead) {
    struct Case {
        Store store;
        bool reviewAvailable;
        Links links;
    };
    // Only the first case lacks a review. In the others it is available, but the store is not
    // Google Play, so the outcome is the same as for OpenRatePage(false).
    const Case cases[] = {
        {Store::GOOGLE_PLAY, false, {"market://details?id=com.korvane.blockfall"}},
        {Store::CAFE_BAZAAR, true, {"bazaar://details?id=com.korvane.blockfall"}},
        {Store::MYKET, true, {"myket://comment?id=com.korvane.blockfall"}},
        {Store::APP_STORE, true, {}},
    };
    for (const Case& c : cases) {
        socialtest::StoreScope store(c.store, {.available = c.reviewAvailable});
        socialtest::RecordingOpener opener(STORE_APPS);
        const int shown = sdk::InAppReview::GetShownCount();
        OS::OpenRatePage(true);
        // As many frames as the successful review is given above, so one started by mistake would
        // show in the count.
        RunFrames(6);
        EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown) << "store " << int(c.store);
        EXPECT_EQ(opener.Links(), c.links) << "store " << int(c.store);
        EXPECT_EQ(world.Find(OS::REVIEW_OBJECT_NAME), nullptr);
    }
}

TEST_F(OSTest, ReviewErrorsAreLoggedAndLeaveNothingBehind) {
    // A review can fail at the request or at the launch, and both end alike: an error in the log
    // and no rating page in its place. std::pair deduces const char* for the codes, which gives
    // both elements the one type the braced list needs.
    for (auto [settings, error] : {std::pair{sdk::InAppReviewSettings{.requestError = "NETWORK_ERROR"}, "NETWORK_ERROR"},
                                   std::pair{sdk::InAppReviewSettings{.launchError = "INTERNAL_ERROR"}, "INTERNAL_ERROR"}}) {
        socialtest::StoreScope store(Store::GOOGLE_PLAY, settings);
        socialtest::RecordingOpener opener;
        engine::LogCapture log;
        const int shown = sdk::InAppReview::GetShownCount();
        OS::OpenRatePage(true);
        RunFrames(6);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("Google Play rate error: ") + error));
        EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown);
        EXPECT_EQ(world.Find(OS::REVIEW_OBJECT_NAME), nullptr);
        EXPECT_TRUE(opener.Links().empty());
    }
}

}  // namespace
