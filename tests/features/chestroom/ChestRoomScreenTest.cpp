// The chest room in the assembled game, reached as a player reaches it: a won level with three
// keys, the win screen's chest offer, taps on chests. Prizes, gems, a skin won and worn, the ad
// refill and the way out; the room drawn offscreen with chests open, kept as a PNG under the build
// folder's "test-output/screens" and checked for its colours.
#include <gtest/gtest.h>

#include "app/MenuNavigator.h"
#include "src/features/chestroom/ChestRoomChestController.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/features/chestroom/ChestRoomMenu.h"
#include "src/features/skins/SkinFactory.h"
#include "src/features/skins/SkinsManager.h"
#include "src/progression/GemManager.h"
#include "src/ui/endscreens/WinMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// The helpers take a started game to the open room and work its nine chests, numbered 0 to 8.
// StartGame must have run first. They assert inside, which ends just the helper, so the tests wrap
// the calls in ASSERT_NO_FATAL_FAILURE to stop as well.
class ChestRoomScreenTest : public GameUiFixture {
protected:
    // Three keys held, a level won by the built-in player, and the win screen's chest offer tapped.
    void ReachTheRoom() {
        // Set before the level is played, because the win screen makes its chest offer to a player
        // who holds three keys.
        ChestRoomManager::instance->SetKeysCommand(3);
        ASSERT_EQ(PlayWithBot(), "WON");
        MenuNavigator menus(*game);
        ASSERT_TRUE(menus.TapWhenShown("WinMenu/ChestRoomOffer/OpenButton")) << "the win screen offers the chest room";
        // The instance is tested first, since the menu may not exist yet while the condition is
        // being polled.
        ASSERT_TRUE(game->RunUntil([] { return ChestRoomMenu::instance && ChestRoomMenu::instance->IsShowing(); }, 60));
        RunSeconds(1.0f);  // the chests pop in
    }
    void TapChest(int n) {
        Tap(Object("ChestRoomMenu/Chests/Chest" + std::to_string(n) + "/Button"));
    }
    // Used as a polled condition: a tapped chest takes a while to open, so its prize is not
    // revealed right after the tap.
    bool AllRevealed(std::initializer_list<int> chests) {
        for (int n : chests)
            if (!ChestRoomMenu::instance->IsRevealed(n)) return false;
        return true;
    }
};

TEST_F(ChestRoomScreenTest, ThreeKeysOpenThreeChestsWithPrizesAndTheRoomDrawsThem) {
    CommandLine options;
    // Naming a screenshot makes the game draw, which the snapshot and the colour checks need. The
    // other two tests look at state alone and start without it.
    options.screenshot = (PictureFolder() / "unused.png").string();
    options.frames = 1;
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    ASSERT_NO_FATAL_FAILURE(ReachTheRoom());
    ChestRoomMenu& room = *ChestRoomMenu::instance;
    // Taken once the room is reached, so gems gained by winning the level are not counted as
    // prizes.
    const int gemsBefore = GemManager::instance->GetGemCount();
    ASSERT_NO_FATAL_FAILURE(TapChest(0));
    ASSERT_NO_FATAL_FAILURE(TapChest(4));
    // One key is still left here (3, 2, 1), so the tap can be refused just because chest 4 is
    // open. The tap on chest 2 is the reverse case: a closed chest and no key.
    ASSERT_NO_FATAL_FAILURE(TapChest(4));  // opened already: ignored
    ASSERT_NO_FATAL_FAILURE(TapChest(8));
    ASSERT_NO_FATAL_FAILURE(TapChest(2));  // no key left: ignored
    EXPECT_EQ(room.GetClickedBlockIndexes(), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(ChestRoomManager::instance->GetKeyCount(), 0);
    ASSERT_TRUE(game->RunUntil([&] { return AllRevealed({0, 4, 8}); }, 60 * 4));
    RunSeconds(1.0f);
    // The prizes differ from run to run, so the expected gain is summed from the prizes
    // themselves. A special prize fails the cast and adds nothing.
    int gems = 0;
    for (int n : {0, 4, 8})
        if (auto common = std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room.GetPrize(n))) gems += common->value;
    EXPECT_EQ(GemManager::instance->GetGemCount(), gemsBefore + gems) << "the gems of the opened chests";
    EXPECT_TRUE(Object("ChestRoomMenu/KeyRefillButton").IsActiveInHierarchy()) << "after three keys the refill offer";

    Snapshot("chest-room.png");
    // Chest 1 was never tapped, so its closed model is still there to measure. The checks compare
    // colour channels with a margin instead of exact values, which leaves room for shading.
    const engine::Vec3 closed = ColourInside("ChestRoomMenu/Chests/Chest1/Button/Model/Chest/Closed/Body", 0.2f);
    EXPECT_GT(closed.r, closed.b + 60.0f) << "a closed chest in brown wood";
    for (int n : {0, 4, 8}) {
        // The prize's type decides which object must be visible. The pixel count is for gems
        // alone, since a skin has no fixed colour to look for.
        const bool gem = room.GetPrize(n)->GetType() == ChestRoomManager::RewardType::COMMON;
        const std::string prize = "ChestRoomMenu/Chests/Chest" + std::to_string(n) + (gem ? "/Reward/Gem/Icon" : "/Reward/Special");
        EXPECT_TRUE(Object(prize).IsActiveInHierarchy()) << prize;
        if (gem) {
            EXPECT_GT(CountPixelsInside(prize, IsBlue), 100) << "the cyan gem of chest " << n;
        }
    }
    const engine::Vec3 refill = ColourInside("ChestRoomMenu/KeyRefillButton/Base", 0.9f);
    EXPECT_GT(refill.g, refill.r + 60.0f) << "the green refill button";
    const engine::Vec3 background = ColourInside("ChestRoomMenu/Background", 0.02f);
    EXPECT_LT(background.r + background.g + background.b, 300.0f) << "the dark room";
}

TEST_F(ChestRoomScreenTest, SkinsWonAreOwnedAndWornAndTheAdRefillsTheKeysTwice) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // Every prize a skin of the chest page.
    ChestRoomConfig config = ChestRoomManager::instance->GetConfig();
    // With no alternatives given, each prize stays a skin as long as the chest page has locked
    // ones, and nine chests can use up a page of nine.
    for (ChestRoomConfig::Reward& reward : config.rewards) reward = {ChestRoomConfig::RewardType::SPECIAL, "skin", 1.0f, 0, {}};
    // Set before the room is reached, so that the visit takes its prizes from the changed rewards.
    ChestRoomManager::instance->SetConfig(config);
    ASSERT_NO_FATAL_FAILURE(ReachTheRoom());
    ChestRoomMenu& room = *ChestRoomMenu::instance;
    MenuNavigator menus(*game);
    // Set 0 opens chests 0 to 2, set 1 opens 3 to 5 and set 2 opens 6 to 8. A refill follows the
    // first two sets; after the third the offer must stay away.
    for (int set = 0; set < 3; ++set) {
        for (int k = 0; k < 3; ++k) ASSERT_NO_FATAL_FAILURE(TapChest(set * 3 + k));
        ASSERT_TRUE(game->RunUntil([&] { return AllRevealed({set * 3, set * 3 + 1, set * 3 + 2}); }, 60 * 4));
        if (set < 2) {
            EXPECT_EQ(menus.FindShown("ChestRoomMenu/NoThanksButton"), nullptr) << "not before 3 s";
            ASSERT_TRUE(menus.TapWhenShown("ChestRoomMenu/KeyRefillButton"));
            // The tap just starts the ad. The refill counter shows that it has paid, so the wait
            // is on that and not on the button.
            ASSERT_TRUE(game->RunUntil([&] { return room.GetKeyRefilled() == set + 1; }, 60 * 30)) << "the test ad pays";
            EXPECT_EQ(ChestRoomManager::instance->GetKeyCount(), 3);
            EXPECT_EQ(room.GetKeyUsed(), 0);
            EXPECT_EQ(menus.FindShown("ChestRoomMenu/KeyRefillButton"), nullptr);
            RunSeconds(1.5f);  // the ad has closed and the wait overlay faded; the keys come back
        }
    }
    EXPECT_EQ(menus.FindShown("ChestRoomMenu/KeyRefillButton"), nullptr) << "two refills at most";
    const std::map<std::string, std::string> won = room.GetLastUnlockedSkins();
    // The map is keyed by skin type, so nine skins of one type leave a single entry, the one won
    // last.
    ASSERT_EQ(won.size(), 1u);
    const std::string skin = won.at(SkinFactory::SKIN_TYPE);
    EXPECT_FALSE(SkinsManager::instance->FindSkin(SkinFactory::SKIN_TYPE, skin)->locked);
    ASSERT_TRUE(menus.TapWhenShown("ChestRoomMenu/NextButton"));
    // The skin is checked as worn once the next level is ready, after the room has been left.
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    EXPECT_EQ(SkinsManager::instance->GetCurrentSkin(SkinFactory::SKIN_TYPE)->id, skin) << "the skin won last is worn";
    EXPECT_FALSE(room.IsShowing());
}

TEST_F(ChestRoomScreenTest, NoThanksComesUpThreeSecondsAfterTheOfferAndLeaves) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(ReachTheRoom());
    for (int n : {3, 4, 5}) ASSERT_NO_FATAL_FAILURE(TapChest(n));
    ASSERT_TRUE(game->RunUntil([&] { return AllRevealed({3, 4, 5}); }, 60 * 4));
    MenuNavigator menus(*game);
    // Still short of the three seconds, so the button must be absent here; the wait in the next
    // tap covers the rest.
    RunSeconds(2.5f);
    EXPECT_EQ(menus.FindShown("ChestRoomMenu/NoThanksButton"), nullptr);
    ASSERT_TRUE(menus.TapWhenShown("ChestRoomMenu/NoThanksButton", 60));
    // Waiting for the transition first matters: LevelReady asked straight away could be answered
    // by the level just won.
    ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10)) << "leaving starts the next level";
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    EXPECT_FALSE(ChestRoomMenu::instance->GetSceneObject().IsActiveInHierarchy());
}

}  // namespace
}  // namespace menustest
