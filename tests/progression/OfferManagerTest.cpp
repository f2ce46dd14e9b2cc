// The rating and social offers: offers.bin across versions, when the review is asked for, and the
// social offer's schedule.
#include <gtest/gtest.h>

#include <optional>

#include "sdk/review/InAppReview.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/Progression.h"
#include "src/services/social/SocialManager.h"
#include "tests/persistence/SaveTestSupport.h"
#include "tests/services/social/SocialTestSupport.h"

using namespace blockfall;
using savetest::Bytes;

namespace {

class OfferManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    socialtest::StoreScope store{Store::GOOGLE_PLAY};
    std::optional<savetest::SaveWorld> world;
    std::optional<socialtest::RecordingOpener> opener;
    OfferManager* offers = nullptr;
    bool interstitialDue = false;

    void StartUp() {
        world.emplace();
        ProgressionConfig config;
        config.commonLevelCount = 100;
        world->managers->AddComponent<Progression>(config);
        world->managers->AddComponent<LevelManager>();
        world->managers->AddComponent<SocialManager>();
        offers = world->managers->AddComponent<OfferManager>();
        offers->SetInterstitialQuery([this] { return interstitialDue; });
        opener.emplace();
        ASSERT_TRUE(world->RunUntilSaved());
    }
    void SetLevel(int level) { LevelManager::instance->commonLevelNumber = level; }
    // A level start, then half a second.
    void StartLevel(int level) {
        SetLevel(level);
        world->Raise<Events::Core::Init>();
        world->RunFrames(30);
    }
    std::optional<SaveBytes> Saved() {
        world->RunUntilSaved();
        return folder.Get(OfferManager::SAVE_FILE_NAME);
    }
};

TEST_F(OfferManagerTest, TheFirstRunWritesVersionTwoWithEveryField) {
    StartUp();
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 0, 0, 0}));
}

TEST_F(OfferManagerTest, OlderFilesReadByTheirVersion) {
    struct Case {
        SaveBytes file;
        bool rate;
        int rateLevel;
        bool social;
        int socialLevel;
    };
    const Case cases[] = {
        {Bytes({0, 0, 0, 0, 1, 9, 0, 0, 0}), true, 9, true, 6},
        {Bytes({1, 0, 0, 0, 0, 9, 0, 0, 0, 1, 5, 0, 0, 0}), false, 9, true, 6},
        {Bytes({2, 0, 0, 0, 1, 7, 0, 0, 0, 1, 5, 0, 0, 0, 0, 71, 0, 0, 0}), true, 7, false, 71},
        {Bytes({2, 0, 0, 0, 1}), true, 0, false, 0},  // cut short: the read fallbacks
    };
    StartUp();
    for (const Case& c : cases) {
        folder.Put(OfferManager::SAVE_FILE_NAME, c.file);
        world->Raise<Events::DataStorage::CloudSaveLoaded>();
        EXPECT_EQ(offers->shouldTryToShowRateOffer, c.rate) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->nextRateOfferTryLevel, c.rateLevel) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->shouldTryToShowInstagramOffer, c.social) << "version " << int(c.file[0]);
        EXPECT_EQ(offers->nextInstagramOfferTryLevel, c.socialLevel) << "version " << int(c.file[0]);
    }
    folder.Put(OfferManager::SAVE_FILE_NAME, cases[1].file);
    world->Raise<Events::DataStorage::CloudSaveLoaded>();
    offers->OnInstagramOfferAccepted();
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0})) << "rewritten as version 2";
}

TEST_F(OfferManagerTest, TheReviewWaitsForALevelStartWithoutADueInterstitial) {
    StartUp();
    const int shown = sdk::InAppReview::GetShownCount();
    StartLevel(3);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown) << "below level 4";

    interstitialDue = true;
    StartLevel(4);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown) << "an interstitial is due";
    EXPECT_TRUE(offers->shouldTryToShowRateOffer);

    interstitialDue = false;
    SetLevel(5);
    world->Raise<Events::Core::Init>();
    world->RunFrames(15);  // 0.25 s
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown) << "0.3 s after the level start";
    EXPECT_EQ(Saved()->at(4), 0) << "the offer is spent before the review shows";
    world->RunFrames(15);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown + 1);

    StartLevel(6);
    StartLevel(40);
    EXPECT_EQ(sdk::InAppReview::GetShownCount(), shown + 1) << "asked once only";
    EXPECT_TRUE(opener->Links().empty());
}

TEST_F(OfferManagerTest, TheSocialOfferComesBackUntilAccepted) {
    StartUp();
    // Each row: the offer is not due yet at the first level, is due at the second and is shown there.
    for (auto [notYet, shownAt] : {std::pair{5, 8}, std::pair{20, 21}, std::pair{70, 71}}) {
        SetLevel(notYet);
        EXPECT_FALSE(offers->ShouldShowInstagramOffer()) << "level " << notYet;
        SetLevel(shownAt);
        ASSERT_TRUE(offers->ShouldShowInstagramOffer()) << "level " << shownAt;
        offers->OnShowInstagramOffer();
    }
    offers->OnInstagramOfferAccepted();
    for (int level : {71, 121, 500}) {
        SetLevel(level);
        EXPECT_FALSE(offers->ShouldShowInstagramOffer()) << "level " << level;
    }
    EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 121, 0, 0, 0}));
}

TEST_F(OfferManagerTest, ASocialOfferFirstShownAfterLevelFifteenIsNotRepeated) {
    StartUp();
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
