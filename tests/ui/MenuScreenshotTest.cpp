// The menus drawn offscreen into PNGs under the build folder's "test-output/screens", reached as a
// player reaches them (start-up, the interstitial closed, real taps and drags), and checked by
// what is drawn at their key elements.
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "sdk/ads/AdsSdkPresenter.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/menus/BonusLevelGroup.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/settings/RateOffer.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// The banner strip under the banner, and the test banner's face (0..255).
constexpr engine::Vec3 STRIP_COLOUR{247.35f, 247.35f, 252.45f};
// Both colours are 0..1 channels times 255, here 0.93, 0.94 and 0.96. The face is 10.2, 7.65 and
// 7.65 darker than the strip, so a tolerance of 3 still tells the banner from the bare strip.
constexpr engine::Vec3 BANNER_FACE_COLOUR{237.15f, 239.7f, 244.8f};

// Each test calls StartDrawing first, then WaitForStartMenu, and only then taps or reads pixels:
// the helpers below look objects up in the running game and poll it frame by frame.
class MenuScreenshotTest : public GameUiFixture {
protected:
    // The options come by value, so a test can preset some (the safe area, for one) and the
    // picture path is added to this copy alone.
    void StartDrawing(CommandLine options = {}) {
        options.screenshot = (PictureFolder() / "unused.png").string();
        // A fatal failure inside StartGame would only leave StartGame. The wrapper leaves this
        // method too, so the wait below does not run on a game that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        WaitForInterstitialToClose();
    }
    void TearDown() override {
        // The console window asks the input source what it is while the world shuts down.
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
    }
    // The start menu is up with its buttons grown in.
    void WaitForStartMenu() {
        // The limit counts frames: 120 are two seconds at 60 frames a second.
        ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("StartMenu/SettingsButton")); }, 120));
        RunSeconds(0.3f);  // the bottom bar has had its time to slide
    }
    // Null while the banners' object is absent or has no child yet, so tests poll this until the
    // banner comes. The object is looked up anew on each call.
    engine::SceneObject* Banner() {
        engine::SceneObject* banners = game->GetWorld().Find(sdk::ads::AdsSdkPresenter::BANNER_OBJECT_NAME);
        return banners && banners->GetChildCount() > 0 ? banners->GetChild(0) : nullptr;
    }
    void ExpectTitle(const std::string& title) {
        EXPECT_EQ(Object("ProgressBar/LevelNumberIndicator/Text").GetComponent<engine::Text>()->text, title);
        // The text can be right on an object that is not drawn, so the dark pixels are counted as
        // well.
        EXPECT_GT(CountPixelsInside("ProgressBar/LevelNumberIndicator", IsDark), 40)
            << "the level's title is not drawn";
    }
};

TEST_F(MenuScreenshotTest, TheStartMenuAtTheFirstLevelHidesItsLockedBarBehindTheBannerStrip) {
    StartDrawing();
    WaitForStartMenu();
    ASSERT_EQ(Banner(), nullptr) << "the banner came before the start menu: the strip alone is not seen";
    Snapshot("start-menu-strip.png");
    StartMenu& menu = *Ui().Get<StartMenu>();
    ASSERT_FALSE(menu.GetBottomButtons().empty());
    ASSERT_FLOAT_EQ(menu.GetBarY(), menu.GetBarHiddenY()) << "below the start menu's level the bar stays away";
    // Screen y runs upwards, so max.y is the strip's top edge.
    const float stripTop = Object("AdBar").GetComponent<engine::RectTransform>()->GetScreenRect().max.y;
    for (const auto& button : menu.GetBottomButtons()) {
        const engine::Rect rect = button->GetComponent<engine::RectTransform>()->GetScreenRect();
        ASSERT_LT(rect.max.y, stripTop) << "the hidden bar waits below the strip's top";
        // Samples the button's middle column every 4 pixels. The hidden bar may reach below the
        // screen, so the start is raised to y 1: a button from -20 to 30 is read at 1, 5, 9 and so
        // on up to 29.
        for (float y = std::max(rect.min.y, 1.0f); y < rect.max.y; y += 4.0f) {
            const engine::Vec3 drawn = ColourAt({rect.Center().x, y});
            EXPECT_TRUE(IsNear(drawn, STRIP_COLOUR, 3.0f)) << "the locked bar shows through the strip at y " << y
                                                           << ": " << drawn.r << "," << drawn.g << "," << drawn.b;
        }
    }
    EXPECT_TRUE(FullyShown(Object("StartMenu/Hint"))) << "the hint shows where the bar would be";
    ExpectTitle("Level 1");

    ASSERT_TRUE(game->RunUntil([this] { return Banner() != nullptr; }, 60 * 10)) << "no banner came";
    Snapshot("start-menu.png");
    EXPECT_TRUE(IsBlue(ColourInside("StartMenu/SettingsButton/Base", 0.15f))) << "the settings button";
    EXPECT_TRUE(IsNear(ColourInside(*Banner(), 0.02f), BANNER_FACE_COLOUR, 3.0f)) << "the test banner over the strip";
}

TEST_F(MenuScreenshotTest, TheSettingsMenuOpensOnATapAndPlayingLeavesOnlyTheHud) {
    StartDrawing();
    WaitForStartMenu();
    Tap(Object("StartMenu/SettingsButton"));
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("SettingsMenu/Panel")); }, 120)) << "no settings menu";
    Snapshot("settings.png");
    EXPECT_TRUE(IsNear(ColourInside("SettingsMenu/Panel", 0.03f), engine::Vec3(255.0f), 20.0f)) << "the white panel";
    EXPECT_TRUE(IsBlue(ColourInside("SettingsMenu/Panel/Header", 0.05f))) << "its title ribbon";
    EXPECT_FALSE(Ui().IsActive<StartMenu>());

    Tap(Object("SettingsMenu/Panel/CloseButton"));
    WaitForStartMenu();
    TouchLevel();
    ASSERT_EQ(LevelState(), GameManager::State::PLAYING);
    const engine::Vec2 from = ScreenCentre();
    // The finger goes up 4 pixels a frame for 30 frames, with a frame run after each move so that
    // the game sees every step. It lifts at 120, where the last move left it, so the release adds
    // no jump.
    game->GetScriptedInput().PointerDown(from);
    for (int i = 1; i <= 30; ++i) {
        game->GetScriptedInput().PointerMove(from + engine::Vec2(0.0f, 4.0f * static_cast<float>(i)));
        game->RunFrame();
    }
    game->GetScriptedInput().PointerUp(from + engine::Vec2(0.0f, 120.0f));
    RunSeconds(1.0f);
    Snapshot("playing.png");
    EXPECT_FALSE(IsBlue(ColourInside("StartMenu/SettingsButton/Base", 0.15f))) << "the start menu is gone";
    EXPECT_FALSE(blockfall::Ui::IsActive(Object("StartMenu/Hint")));
    EXPECT_TRUE(IsBlue(ColourInside("ProgressBar/CurrentLevelCircle/Face")));
    ExpectTitle("Level 1");
}

TEST_F(MenuScreenshotTest, ACutOutAtTheTopAndBottomLeavesEveryScreenClearOfIt) {
    CommandLine options;
    // The top inset is 90 pixels and the bottom one 40, the numbers the checks below use.
    options.safeArea = CommandLine::SafeAreaInsets{90, 40};
    StartDrawing(options);
    WaitForStartMenu();
    ASSERT_TRUE(game->RunUntil([this] { return Banner() != nullptr; }, 60 * 10)) << "no banner came";
    Snapshot("safe-area.png");
    const float height = static_cast<float>(frameHeight);
    // Both points lie 5 pixels in from a corner, well within either inset.
    EXPECT_TRUE(IsBlack(ColourAt({5.0f, height - 5.0f})) && IsBlack(ColourAt({5.0f, 5.0f})))
        << "the cut-outs are drawn";
    for (const char* path :
         {"Inventory/Gems", "Inventory/Keys", "ProgressBar/LevelNumberIndicator", "StartMenu/SettingsButton"}) {
        const engine::Rect rect = Object(path).GetComponent<engine::RectTransform>()->GetScreenRect();
        EXPECT_LT(rect.max.y, height - 90.0f) << path << " reaches into the top cut-out";
        EXPECT_FALSE(IsBlack(ColourInside(path))) << path << " is not drawn";
    }
    const engine::Rect banner = Banner()->GetComponent<engine::RectTransform>()->GetScreenRect();
    // Half a pixel of slack for rounding in the layout: 39.5 still passes.
    EXPECT_GE(banner.min.y, 40.0f - 0.5f) << "the banner sits on the bottom cut-out";
    EXPECT_TRUE(IsNear(ColourAt({5.0f, 42.0f}), STRIP_COLOUR, 3.0f)) << "the strip runs down to the cut-out";
    ExpectTitle("Level 1");
}

// Screens no player flow of this build reaches (the rating dialog is never offered, the badge
// needs a bonus level), or reached only through an ad's answer: shown directly, checked as drawn.
TEST_F(MenuScreenshotTest, DialogsAndOverlaysDraw) {
    struct Screen {
        const char* name;
        std::function<void()> arrange;
        const char* part;  // drawn white, or purple for the badge
    };
    // The lambdas are only stored here. They run in the loop after StartDrawing, because Ui()
    // needs a started game.
    const std::vector<Screen> screens = {
        {"rate-offer",
         [this] {
             Ui().Show(Ui().Get<RateOffer>());
             Ui().Get<RateOffer>()->OnStarClicked(3);
         },
         "RateOffer/Box"},
        {"message",
         [this] { Ui().Invoke("ShowMessage", std::string("Video is not ready yet.\nPlease try again later.")); },
         "MessageBox/Box"},
        {"bonus-badge", [this] { Ui().Show<BonusLevelGroup>(); }, "BonusLevelGroup/Badge"},
    };
    StartDrawing();
    WaitForStartMenu();
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.arrange();
        RunSeconds(1.0f);
        Snapshot(std::string(screen.name) + ".png");
        const engine::Vec3 drawn = ColourInside(screen.part, 0.04f);
        // The name is a char pointer, so it is made a string to compare text, not addresses.
        // Purple means blue and red both well above green: 150, 80, 200 passes, while white or
        // grey fails.
        if (std::string(screen.name) == "bonus-badge")
            EXPECT_TRUE(drawn.b > drawn.g + 60.0f && drawn.r > drawn.g + 30.0f) << "a purple badge";
        else
            EXPECT_TRUE(IsNear(drawn, engine::Vec3(255.0f), 20.0f)) << "a white box";
        // Restarting leads back to the start menu, so the next screen is arranged from the same
        // state. An interstitial may come up on the way and has to close before the menu is waited
        // for.
        RestartLevel();
        WaitForInterstitialToClose();
        WaitForStartMenu();
    }

    // Comes last: the test gives the request no answer and needs no other screen afterwards.
    Ui().Invoke("OnAdRequested");
    RunSeconds(1.0f);
    Snapshot("wait-overlay.png");
    // The point is 200 pixels above the centre. A channel at 255 has to lose more than 95 to pass.
    const engine::Vec3 ground = ColourAt(ScreenCentre() + engine::Vec2(0.0f, 200.0f));
    EXPECT_TRUE(ground.r < 160.0f && ground.g < 160.0f) << "the dim cover over the light ground";
}

}  // namespace
}  // namespace menustest
