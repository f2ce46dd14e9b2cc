// The road map in the assembled game: when it comes up, how it scrolls and flings, how a tap on
// the current level closes it, and the worlds the levels are then played in, drawn offscreen
// (PNGs under the build folder's "test-output/screens").
#include <string>

#include "engine/render/Screen.h"
#include "src/features/roadmap/RoadMap.h"
#include "src/features/roadmap/RoadMapChunk.h"
#include "src/features/roadmap/RoadMapLevelButton.h"
#include "src/features/roadmap/RoadMapManager.h"
#include "src/services/ads/AdManager.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

class RoadMapTest : public GameUiFixture {
protected:
    RoadMapTest() { closeRoadMap = false; }
    void StartDrawing() {
        CommandLine options;
        options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        WaitForInterstitialToClose();
    }
    RoadMap& Map() { return *RoadMap::instance; }
    bool Occluded() {
        return MessageManager::instance->AskBoolIfAnswered(RoadMap::VISIBLE_QUERY, false);
    }
    // Taps the current level's button as a player does.
    void CloseMap(int level) {
        const engine::Vec2 point = Map().ButtonScreenPoint(level);
        ASSERT_GE(point.x, 0.0f) << "the button of level " << level << " is laid out";
        TapAt(point);
    }
    void Drag(engine::Vec2 from, float dy, int frames) {
        game->GetScriptedInput().PointerDown(from);
        game->RunFrame();
        for (int i = 1; i <= frames; ++i) {
            game->GetScriptedInput().PointerMove(from + engine::Vec2(0.0f, dy * static_cast<float>(i)));
            game->RunFrame();
        }
        game->GetScriptedInput().PointerUp(from + engine::Vec2(0.0f, dy * static_cast<float>(frames)));
        game->RunFrame();
    }
};

TEST_F(RoadMapTest, TheMapComesBeforeLevelsThreeSevenAndThoseEndingInOneOrFiveOncePerLevel) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    EXPECT_FALSE(Map().IsShown()) << "level 1";
    const std::pair<int, bool> schedule[] = {{2, false},  {3, true},   {4, false},  {5, false},  {7, true},
                                             {9, false},  {10, false}, {11, true},  {12, false}, {15, true},
                                             {20, false}, {21, true},  {25, true},  {30, false}, {31, true}};
    for (const auto& [level, shown] : schedule) {
        PlayCommonLevel(level);
        EXPECT_EQ(Map().IsShown(), shown) << "level " << level;
        EXPECT_EQ(Occluded(), shown) << "level " << level;
        if (shown) {
            CloseMap(level);
            EXPECT_FALSE(Map().IsShown()) << "a tap on level " << level << " closes it";
            EXPECT_FALSE(Map().IsWorldOccluded());
            // A retry of the same level (after a fail) goes straight to the playground.
            PlayCommonLevel(level);
            EXPECT_FALSE(Map().IsShown()) << "level " << level << " again";
        }
    }
    // A bonus level never shows it, whatever its number.
    LevelManager::instance->bonusActivated = true;
    LevelManager::instance->commonLevelNumber = 35;
    EXPECT_FALSE(Map().ShouldBeVisible());
}

TEST_F(RoadMapTest, BeforeLevelFifteenTheButtonsShowWhatIsDoneWhatIsNextAndWhatIsLocked) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    PlayCommonLevel(15);
    ASSERT_TRUE(Map().IsShown());
    for (int level = 1; level <= 20; ++level) {
        const RoadMapLevelButton* button = Map().FindButton(level);
        ASSERT_NE(button, nullptr) << level;
        EXPECT_EQ(button->IsFinished(), level < 15) << level;
        EXPECT_EQ(button->IsLocked(), level > 15) << level;
        EXPECT_EQ(button->IsCurrent(), level == 15) << level;
        EXPECT_EQ(button->GetText(), level > 15 ? "" : std::to_string(level)) << level;
    }
}

TEST_F(RoadMapTest, TheMapScrollsWithTheFingerFlingsOnAndStopsAtItsBottom) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    PlayCommonLevel(3);
    ASSERT_TRUE(Map().IsShown());
    const bool ads = AdManager::AreAdsEnabled();
    EXPECT_FLOAT_EQ(Map().GetCameraMinZ(), ads ? RoadMap::CAMERA_MIN_Z_ADS : RoadMap::CAMERA_MIN_Z_NO_ADS);
    EXPECT_FLOAT_EQ(Map().GetCameraZ(), Map().GetCameraMinZ()) << "level 3 stands near the bottom";

    const float screenHeight = game->GetWorld().GetExtension<engine::Screen>().GetSize().y;
    const engine::Vec2 middle = ScreenCentre() + engine::Vec2(150.0f, 0.0f);  // clear of the road
    // Dragging the finger down pulls the map down: the camera goes up the road.
    const float before = Map().GetCameraZ();
    Drag(middle + engine::Vec2(0.0f, 200.0f), -10.0f, 20);
    const float dragged = 200.0f / screenHeight * RoadMap::CAMERA_SCROLL_COEFFICIENT;
    EXPECT_GT(Map().GetCameraZ(), before + dragged * 0.9f);
    // The release flings on at the last movement's speed, which friction takes down to nothing.
    const float flung = 10.0f / screenHeight * RoadMap::CAMERA_SCROLL_COEFFICIENT * 60.0f;
    EXPECT_GT(Map().GetCameraSpeed(), flung * 0.8f);
    EXPECT_LE(Map().GetCameraSpeed(), flung);
    ASSERT_TRUE(game->RunUntil([this] { return Map().GetCameraSpeed() == 0.0f; }, 120)) << "friction stops it";
    EXPECT_TRUE(Map().IsShown()) << "a drag does not close the map";
    EXPECT_GE(Map().GetChunks().size(), 2u) << "the chunks further up were laid out";

    // Dragging back far past the first level stops at the bottom.
    Drag(middle - engine::Vec2(0.0f, 300.0f), 30.0f, 20);
    ASSERT_TRUE(game->RunUntil([this] { return Map().GetCameraSpeed() == 0.0f; }, 120));
    EXPECT_FLOAT_EQ(Map().GetCameraZ(), Map().GetCameraMinZ());
    EXPECT_TRUE(Map().IsShown());
}

TEST_F(RoadMapTest, TheMapIsDrawnBeforeLevelThreeAndATapOnItsButtonOpensThePlayground) {
    StartDrawing();
    PlayCommonLevel(3);
    WaitForInterstitialToClose();
    ASSERT_TRUE(Map().IsShown());
    RunSeconds(0.3f);
    Snapshot("road-map-level-3.png");
    const engine::Vec2 current = Map().ButtonScreenPoint(3);
    const engine::Vec2 locked = Map().ButtonScreenPoint(9);
    EXPECT_TRUE(IsBlue(ColourAt(current + engine::Vec2(-8.0f, 0.0f)))) << "the open button's face";
    const engine::Vec3 grey = ColourAt(locked + engine::Vec2(-10.0f, 0.0f));
    EXPECT_LT(std::abs(grey.r - grey.b), 40.0f) << "a locked button is grey";
    EXPECT_FALSE(IsBlue(grey));
    // Higher up the road the next world's ground begins: the desert's sand.
    const engine::Vec3 top = ColourAt({20.0f, static_cast<float>(frameHeight) * 0.68f});
    EXPECT_GT(top.r, top.b + 40.0f) << top.r << "," << top.g << "," << top.b;

    CloseMap(3);
    ASSERT_FALSE(Map().IsShown());
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("StartMenu/SettingsButton")); }, 120))
        << "the start menu follows the map";
    Snapshot("road-map-closed-level-3.png");
    EXPECT_TRUE(IsBlue(ColourInside("StartMenu/SettingsButton/Base", 0.15f)));
}

// Each world's level as a player meets it after the map: the ground's drawn colour has the
// world's hue.
TEST_F(RoadMapTest, EachWorldPlaysInItsOwnColours) {
    StartDrawing();
    struct Case {
        int level;
        const char* world;
        bool (*looksRight)(engine::Vec3);
    };
    const Case cases[] = {
        {1, "Meadow", [](engine::Vec3 c) { return c.g > c.r + 8.0f && c.g > c.b + 8.0f; }},
        {11, "Desert", [](engine::Vec3 c) { return c.r > c.b + 40.0f && c.g > c.b + 20.0f; }},
        {21, "Snow", [](engine::Vec3 c) { return c.b >= c.r && c.b >= c.g - 2.0f; }},
        {31, "Autumn", [](engine::Vec3 c) { return c.r > c.g + 12.0f && c.g > c.b; }},
    };
    for (const Case& c : cases) {
        PlayCommonLevel(c.level);
        WaitForInterstitialToClose();
        if (Map().IsShown()) CloseMap(c.level);
        ASSERT_FALSE(Map().IsShown());
        ASSERT_NE(RoadMapManager::instance->GetCurrentWorld(), nullptr);
        EXPECT_EQ(RoadMapManager::instance->GetCurrentWorld()->name, c.world);
        RunSeconds(0.5f);
        Snapshot(std::string("world-") + c.world + ".png");
        // The ground beside the playground's walls, left of the middle.
        const engine::Vec3 ground = ColourAt({6.0f, static_cast<float>(frameHeight) * 0.5f});
        EXPECT_TRUE(c.looksRight(ground)) << c.world << ": " << ground.r << "," << ground.g << "," << ground.b;
    }
}

}  // namespace
}  // namespace menustest
