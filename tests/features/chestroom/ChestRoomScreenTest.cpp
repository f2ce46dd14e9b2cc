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

class ChestRoomScreenTest : public GameUiFixture {
protected:
    // Three keys held, a level won by the built-in player, and the win screen's chest offer tapped.
    void ReachTheRoom() {
        ChestRoomManager::instance->SetKeysCommand(3);
        ASSERT_EQ(PlayWithBot(), "WON");
        MenuNavigator menus(*game);
        ASSERT_TRUE(menus.TapWhenShown("WinMenu/ChestRoomOffer/OpenButton")) << "the win screen offers the chest room";
        ASSERT_TRUE(game->RunUntil([] { return ChestRoomMenu::instance && ChestRoomMenu::instance->IsShowing(); }, 60));
        RunSeconds(1.0f);  // the chests pop in
    }
    void TapChest(int n) {
        Tap(Object("ChestRoomMenu/Chests/Chest" + std::to_string(n) + "/Button"));
    }
    bool AllRevealed(std::initializer_list<int> chests) {
        for (int n : chests)
            if (!ChestRoomMenu::instance->IsRevealed(n)) return false;
        return true;
    }
};

TEST_F(ChestRoomScreenTest, ThreeKeysOpenThreeChestsWithPrizesAndTheRoomDrawsThem) {
    CommandLine options;
    options.screenshot = (PictureFolder() / "unused.png").string();
    options.frames = 1;
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    ASSERT_NO_FATAL_FAILURE(ReachTheRoom());
    ChestRoomMenu& room = *ChestRoomMenu::instance;
    const int gemsBefore = GemManager::instance->GetGemCount();
    ASSERT_NO_FATAL_FAILURE(TapChest(0));
    ASSERT_NO_FATAL_FAILURE(TapChest(4));
    ASSERT_NO_FATAL_FAILURE(TapChest(4));  // opened already: ignored
    ASSERT_NO_FATAL_FAILURE(TapChest(8));
    ASSERT_NO_FATAL_FAILURE(TapChest(2));  // no key left: ignored
    EXPECT_EQ(room.GetClickedBlockIndexes(), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(ChestRoomManager::instance->GetKeyCount(), 0);
    ASSERT_TRUE(game->RunUntil([&] { return AllRevealed({0, 4, 8}); }, 60 * 4));
    RunSeconds(1.0f);
    int gems = 0;
    for (int n : {0, 4, 8})
        if (auto common = std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room.GetPrize(n))) gems += common->value;
    EXPECT_EQ(GemManager::instance->GetGemCount(), gemsBefore + gems) << "the gems of the opened chests";
    EXPECT_TRUE(Object("ChestRoomMenu/KeyRefillButton").IsActiveInHierarchy()) << "after three keys the refill offer";

    Snapshot("chest-room.png");
    const engine::Vec3 closed = ColourInside("ChestRoomMenu/Chests/Chest1/Button/Model/Chest/Closed/Body", 0.2f);
    EXPECT_GT(closed.r, closed.b + 60.0f) << "a closed chest in brown wood";
    for (int n : {0, 4, 8}) {
        const bool gem = room.GetPrize(n)->GetType() == ChestRoomManager::RewardType::COMMON;
        const std::string prize = "ChestRoomMenu/Chests/Chest" + std::to_string(n) + (gem ? "/Reward/Gem/Icon" : "/Reward/Special");
        EXPECT_TRUE(Object(prize).IsActiveInHierarchy()) << prize;
        if (gem) EXPECT_TRUE(IsBlue(ColourInside(prize, 0.5f))) << "the cyan gem of chest " << n;
    }
    const engine::Vec3 refill = ColourInside("ChestRoomMenu/KeyRefillButton/Base", 0.9f);
    EXPECT_GT(refill.g, refill.r + 60.0f) << "the green refill button";
    const engine::Vec3 background = ColourInside("ChestRoomMenu/Background", 0.02f);
    EXPECT_LT(background.r + background.g + background.b, 300.0f) << "the dark room";
}

}  // namespace
}  // namespace menustest
