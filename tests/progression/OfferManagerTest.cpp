// The rating and social offers: offers.bin across versions, when the rating card is asked for and
// when the asking is spent, and the social offer's schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/core/Log.h"
#include "sdk/review/InAppReview.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/Progression.h"
#include "src/services/social/SocialManager.h"
#include "tests/persistence/SaveTestSupport.h"
#include "tests/services/social/SocialTestSupport.h"
#include "tests/ui/framework/UiTestWorld.h"

using namespace blockfall;
using savetest::Bytes;

namespace {

// The game's UI manager as far as the offers see it: it notes each rating card it is asked to show.
class RatingCardUi : public uitest::TestUiManager {
protected:
    // The base Init runs first and the method is registered after it. The handler opens no card:
    // it adds one entry to `calls`, which RatingCards later counts.
    void Init() override {
        TestUiManager::Init();
        RegisterMethod(OfferManager::SHOW_RATE_OFFER_METHOD, [this] { calls.push_back("rating card"); });
    }
};

// Each test calls StartUp itself, because some need an `offers.bin` or a missing UI at that point.
// Members are destroyed in reverse order, so the managers in `world` go before the `folder` and
// `store` they work on. `offers` and `ui` are plain pointers into the current world and hold only
// until the next StartUp.
class OfferManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    socialtest::StoreScope store{Store::GOOGLE_PLAY};
    std::optional<savetest::SaveWorld> world;
    std::optional<socialtest::RecordingOpener> opener;
    OfferManager* offers = nullptr;
    RatingCardUi* ui = nullptr;
    bool interstitialDue = false;

    // The managers, and the UI manager with its canvas unless `withUi` is false.
    void StartUp(bool withUi = true) {
        // A second StartUp in one test destroys the earlier world here and builds a new one over
        // the same folder, so the new managers meet the save files of the earlier run.
        world.emplace();
        if (withUi) {
            engine::SceneObject& uiObject = world->world.CreateObject("UiManager");
            ui = uiObject.AddComponent<RatingCardUi>();
            UiKit::RootCanvas(world->world, "Canvas", 0, &uiObject);
        }
        // Levels are numbered up to 100 here, yet the tests also ask about level 500: SetLevel
        // writes the number without a range check.
        ProgressionConfig config;
        config.commonLevelCount = 100;
        world->managers->AddComponent<Progression>(config);
        world->managers->AddComponent<LevelManager>();
        world->managers->AddComponent<SocialManager>();
        offers = world->managers->AddComponent<OfferManager>();
        // The query reads the flag at the moment it is asked, so a test can change
        // `interstitialDue` after StartUp.
        offers->SetInterstitialQuery([this] { return interstitialDue; });
        opener.emplace();
        // An ASSERT needs a function that returns void, and when it fails it leaves StartUp, not
        // the calling test.
        ASSERT_TRUE(world->RunUntilSaved());
    }
    // Writes the field and raises no event, so a test can ask about a level without starting it.
    // StartLevel adds the event.
    void SetLevel(int level) { LevelManager::instance->commonLevelNumber = level; }
    // Counts since the current `ui` was made. It needs a StartUp with UI, since `ui` is null
    // otherwise.
    int RatingCards() const { return static_cast<int>(std::count(ui->calls.begin(), ui->calls.end(), "rating card")); }
    // A level start, then half a second.
    void StartLevel(int level) {
        SetLevel(level);
        world->Raise<Events::Core::Init>();
        world->RunFrames(30);
    }
    // Lets pending saves finish before reading, so the bytes show the last change. The result is
    // empty if the file does not exist.
    std::optional<SaveBytes> Saved() {
        world->RunUntilSaved();
        return folder.Get(OfferManager::SAVE_FILE_NAME);
    }
};

// The 19 bytes are the version as a little-endian int (2), the rating flag (1) and its next level
// (4), five bytes that stay zero, then the social flag (1) and its next level (6). The tests that
// look at byte 4 read the rating flag.
TEST_F(OfferManagerTest, TheFirstRunWritesVersionTwoWithEveryField) {
    StartUp();
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 0, 0, 0}));
}

TEST_F(OfferManagerTest, OlderFilesReadByTheirVersion) {
    // A file as it lies on disk and the four fields expected after reading it.
    struct Case {
        SaveBytes file;
        bool rate;
        int rateLevel;
        bool social;
        int socialLevel;
    };
    // The version 0 file ends after the rating fields, so the social offer starts at its defaults,
    // true and 6. The version 1 file has five more bytes, 1 and 5, which do not become the social
    // fields: the result is again true and 6. In version 2 the social fields follow those five
    // bytes, here 0 and 71. The short version 2 file gives false and 0 for what is missing, not
    // the first-run values 4 and 6.
    const Case cases[] = {
        {Bytes({0, 0, 0, 0, 1, 9, 0, 0, 0}), true, 9, true, 6},
        {Bytes({1, 0, 0, 0, 0, 9, 0, 0, 0, 1, 5, 0, 0, 0}), false, 9, true, 6},
        {Bytes({2, 0, 0, 0, 1, 7, 0, 0, 0, 1, 5, 0, 0, 0, 0, 71, 0, 0, 0}), true, 7, false, 71},
        {Bytes({2, 0, 0, 0, 1}), true, 0, false, 0},  // cut short: the read fallbacks
    };
    StartUp();
    for (const Case& c : cases) {
        folder.Put(OfferManager::SAVE_FILE_NAME, c.file);
        // The event makes the running manager read the file again, so one StartUp serves all
        // cases. Each case must replace what the case before it left in the fields.
        world->Raise<Events::DataStorage::CloudSaveLoaded>();
        EXPECT_EQ(offers->shouldTryToShowRateOffer, c.rate) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->nextRateOfferTryLevel, c.rateLevel) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->shouldTryToShowInstagramOffer, c.social) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->nextInstagramOfferTryLevel, c.socialLevel) << "version " << int(c.file[0]);
    }
    // The loop ended on the short file, so the version 1 file is loaded again. Accepting the offer
    // clears the social flag and keeps level 6; the 1 and 5 of the old file are written back as
    // zeros.
    folder.Put(OfferManager::SAVE_FILE_NAME, cases[1].file);
    world->Raise<Events::DataStorage::CloudSaveLoaded>();
    offers->OnInstagramOfferAccepted();
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0})) << "rewritten as version 2";
}

TEST_F(OfferManagerTest, TheRatingCardWaitsForALevelStartWithoutADueInterstitialAndAnAnswer) {
    StartUp();
    // The counter belongs to the class and outlives a test, so the check at the end compares with
    // this starting value instead of zero.
    const int reviews = sdk::InAppReview::GetShownCount();
    StartLevel(3);
    EXPECT_EQ(RatingCards(), 0) << "below level 4";

    // Level 4 is high enough, so the due interstitial alone holds the card back. The ask is not
    // used up by this: the start of level 5 brings the card.
    interstitialDue = true;
    StartLevel(4);
    EXPECT_EQ(RatingCards(), 0) << "an interstitial is due";

    interstitialDue = false;
    // StartLevel would run its half second in one go. Here it is split at 60 frames a second: 15
    // frames are 0.25 s, before the 0.3 s delay has passed, and 30 frames are 0.5 s, after it.
    SetLevel(5);
    world->Raise<Events::Core::Init>();
    world->RunFrames(15);  // 0.25 s
    EXPECT_EQ(RatingCards(), 0) << "0.3 s after the level start";
    world->RunFrames(15);
    EXPECT_EQ(RatingCards(), 1);
    EXPECT_EQ(Saved()->at(4), 1) << "showing the card is not an answer";

    StartLevel(6);
    EXPECT_EQ(RatingCards(), 2) << "a card left unanswered comes again";
    // Declining is what clears the flag. The two cards shown before left it set.
    offers->OnRateOfferDeclined();
    EXPECT_EQ(Saved()->at(4), 0) << "closing the card answers it";
    StartLevel(7);
    StartLevel(40);
    EXPECT_EQ(RatingCards(), 2) << "answered once: never again";
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), reviews) << "the card asks, not the store";
    EXPECT_TRUE(opener->Links().empty());
}

TEST_F(OfferManagerTest, ARatingCardThatNeverCameUpIsAskedForLater) {
    // The run without UI comes first and leaves the rating flag set in the file, so the second run
    // also starts with a card to ask for.
    for (const bool withUi : {false, true}) {
        SCOPED_TRACE(withUi ? "the level started first" : "no UI to show it");
        StartUp(withUi);
        const int reviews = sdk::InAppReview::GetShownCount();
        engine::LogCapture log;
        SetLevel(5);
        world->Raise<Events::Core::Init>();
        if (withUi) {
            // Six frames are 0.1 s, inside the 0.3 s delay. Progression::Start then arrives while
            // the card is still waiting, and the card must be dropped for this level.
            world->RunFrames(6);
            world->Raise<Events::Progression::Start>();
        }
        // A full second, well past the delay, so a card that was merely late would show up in the
        // count.
        world->RunFrames(60);
        if (withUi) {
            EXPECT_EQ(RatingCards(), 0);
        } else {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No rating card to show; the rating is asked for later"));
        }
        // The flag must survive in memory and in the file, or a card the player never saw would
        // count as answered.
        EXPECT_TRUE(offers->shouldTryToShowRateOffer);
        EXPECT_EQ(Saved()->at(4), 1);
        EXPECT_EQ(sdk::InAppReview::GetShownCount(), reviews) << "nothing opens unasked";
        EXPECT_TRUE(opener->Links().empty());
    }
}

TEST_F(OfferManagerTest, TheSocialOfferComesBackUntilAccepted) {
    StartUp();
    // Each row: the offer is not due yet at the first level, is due at the second and is shown there.
    for (auto [notYet, shownAt] : {std::pair{5, 8}, std::pair{20, 21}, std::pair{70, 71}}) {
        // The first row starts from the default level 6. Showing the offer at 8 moves the next try
        // to 21, showing it at 21 moves it to 71, and showing it at 71 moves it to 121, the level
        // found in the saved bytes below.
        SetLevel(notYet);
        EXPECT_FALSE(offers->ShouldShowInstagramOffer()) << "level " << notYet;
        SetLevel(shownAt);
        ASSERT_TRUE(offers->ShouldShowInstagramOffer()) << "level " << shownAt;
        offers->OnShowInstagramOffer();
    }
    // Levels 121 and 500 would be due by the schedule, so the cleared flag is what keeps the offer
    // away. Acceptance leaves the stored level at 121.
    offers->OnInstagramOfferAccepted();
    for (int level : {71, 121, 500}) {
        SetLevel(level);
        EXPECT_FALSE(offers->ShouldShowInstagramOffer()) << "level " << level;
    }
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 121, 0, 0, 0}));
}

TEST_F(OfferManagerTest, ASocialOfferFirstShownAfterLevelFifteenIsNotRepeated) {
    StartUp();
    // Level 16 is past the default 6, so the offer is due once. Levels 21 and 71 are where an
    // offer first shown at 8 would return; here they must stay quiet.
    SetLevel(16);
    ASSERT_TRUE(offers->ShouldShowInstagramOffer());
    offers->OnShowInstagramOffer();
    for (int level : {16, 21, 71}) {
        SetLevel(level);
        EXPECT_FALSE(offers->ShouldShowInstagramOffer()) << "level " << level;
    }
    EXPECT_FALSE(offers->ShouldShowSkinOffer());
}

}  // namespace
