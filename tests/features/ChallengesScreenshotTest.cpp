// The challenges menu, the challenge box and the challenge start screen drawn offscreen, reached
// as a player reaches them (start-up, then taps), kept as PNGs under the build folder's
// "test-output/screens", and checked for their colours at known places.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/MenuNavigator.h"
#include "src/features/challenges/ChallengesManager.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// Brings the game to each challenge screen in turn, has it write a PNG, and compares pixels of
// that PNG with the colours expected there. An entry of the screen table pairs the taps that lead
// to a screen with a check of the finished picture. DrawnAt joins the live game and the file: it
// asks the game where an object lies and reads the colour at that place in the PNG. The game must
// therefore stay alive, on the same screen, until the check is done. Each round starts a new game,
// and the saves are deleted between rounds.
const std::string LIST = "ChallengesMenu/ScrollRect/ListParent/Challenges/";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class ChallengesScreenshotTest : public GameUiFixture {
protected:
    // The drawn colour at a point of an object's rectangle (fractions from its lower left).
    Rgb DrawnAt(const std::filesystem::path& file, const std::string& path, engine::Vec2 at = {0.5f, 0.5f}) {
        engine::SceneObject* object = CanvasObject().Find(path);
        EXPECT_NE(object, nullptr) << path;
        // EXPECT_NE records the failure but does not leave the function, so the null object has to
        // be caught here.
        if (!object) return {};
        const engine::Rect rect = object->GetComponent<engine::RectTransform>()->GetScreenRect();
        int width = 0, height = 0, channels = 0;
        // The last argument makes stb_image deliver three channels whatever the file holds, which
        // is why the offset below steps by 3.
        unsigned char* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        EXPECT_NE(pixels, nullptr);
        if (!pixels) return {};
        const int x = std::clamp(static_cast<int>(rect.min.x + at.x * rect.Size().x), 0, width - 1);
        // The rectangle is measured from the bottom, while row 0 of the loaded image is the top.
        // With a height of 100, a rectangle from 20 to 60 and at.y = 0.5, the point is 40 up, so
        // row 100 - 1 - 40 = 59. The clamp keeps points on or beyond the edge inside the image.
        const int y = std::clamp(height - 1 - static_cast<int>(rect.min.y + at.y * rect.Size().y), 0, height - 1);
        const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        const Rgb rgb{p[0], p[1], p[2]};
        stbi_image_free(pixels);
        return rgb;
    }
};

TEST_F(ChallengesScreenshotTest, TheMenuTheBoxAndTheStartScreenDrawInTheirColours) {
    const std::filesystem::path folder = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "screens";
    std::filesystem::create_directories(folder);
    struct Screen {
        const char* name;
        std::function<void(MenuNavigator&)> arrange;
        std::function<void(const std::filesystem::path&)> check;
    };
    const std::vector<Screen> screens = {
        {"challenges-menu", [](MenuNavigator&) {},
         [this](const std::filesystem::path& file) {
             const Rgb finished = DrawnAt(file, LIST + "Challenge1/Button/Base", {0.15f, 0.5f});
             EXPECT_GT(finished.b, finished.r + 60) << "a finished #1 in darker blue";
             const Rgb open = DrawnAt(file, LIST + "Challenge6/Button/Base", {0.15f, 0.5f});
             EXPECT_GT(open.g, open.r + 60) << "the open #6 in green";
             // Blue must stay below green too, or a cyan button would pass.
             EXPECT_GT(open.g, open.b);
             const Rgb video = DrawnAt(file, LIST + "Challenge6/NumberLayout/Video");
             EXPECT_GT(video.r, video.b + 60) << "its unlock-ad mark in orange";
             const Rgb locked = DrawnAt(file, LIST + "Challenge7/Button/Base", {0.15f, 0.5f});
             // Grey means nearly equal channels at any brightness: 120, 124, 121 gives 4 + 3 = 7
             // and passes.
             EXPECT_LT(std::abs(locked.r - locked.g) + std::abs(locked.g - locked.b), 12) << "a locked #7 in grey";
             const Rgb check = DrawnAt(file, LIST + "Challenge2/CheckMark", {0.2f, 0.5f});
             EXPECT_GT(check.g, check.r + 60) << "the green check mark";
         }},
        {"challenge-box",
         [](MenuNavigator& menus) { ASSERT_TRUE(menus.TapWhenShown(LIST + "Challenge5/Button")); },
         [this](const std::filesystem::path& file) {
             const Rgb start = DrawnAt(file, "ChallengesMenu/ChallengeBox/Box/Buttons/Start/Base", {0.92f, 0.5f});
             EXPECT_GT(start.g, start.r + 60) << "the green start button";
             const Rgb panel = DrawnAt(file, "ChallengesMenu/ChallengeBox/Box", {0.1f, 0.45f});
             EXPECT_GT(panel.r + panel.g + panel.b, 700) << "the white box";
             const Rgb title = DrawnAt(file, "ChallengesMenu/ChallengeBox/Box/TopBar", {0.08f, 0.5f});
             EXPECT_GT(title.b, title.r + 60) << "the title bar in the signature blue";
         }},
        {"challenge-start",
         [this](MenuNavigator& menus) {
             ASSERT_TRUE(menus.TapWhenShown(LIST + "Challenge5/Button"));
             ASSERT_TRUE(menus.TapWhenShown("ChallengesMenu/ChallengeBox/Box/Buttons/Start"));
             // Waits for the transition to begin before asking for a ready level, so that the
             // level played earlier cannot answer for the new one.
             ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
             ASSERT_TRUE(game->RunUntil(LevelReady, 600));
             ASSERT_TRUE(game->RunUntil([&] { return menus.FindShown("ChallengeStartMenu/HomeButton") != nullptr; }, 60));
         },
         [this](const std::filesystem::path& file) {
             const Rgb home = DrawnAt(file, "ChallengeStartMenu/HomeButton/Base", {0.15f, 0.5f});
             EXPECT_GT(home.b, home.r + 60) << "the home button in the signature blue";
             const Rgb banner = DrawnAt(file, "ChallengeStartMenu/Banner", {0.5f, 0.93f});
             EXPECT_LT(banner.r + banner.g + banner.b, 400) << "the dark banner behind the title";
         }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::filesystem::path file = folder / (std::string(screen.name) + ".png");
        // A picture left by an earlier run would otherwise pass the size check below even if this
        // run wrote none.
        std::filesystem::remove(file);
        CommandLine options;
        options.screenshot = file.string();
        options.frames = 1;
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        ASSERT_NO_FATAL_FAILURE(PlayCommonLevel(12));
        // What earlier sessions left: five challenges won (#3 after its unlock ad), #6 waiting for its ad.
        for (int i = 0; i < 5; ++i) ChallengesManager::instance->GetChallenge(i)->finished = true;
        ChallengesManager::instance->GetChallenge(2)->specialUnlockConditionComplete = true;
        MenuNavigator menus(*game);
        std::string error;
        // The progress is set before the menu opens, so the list is reached with the finished and
        // unlocked challenges already in place.
        ASSERT_TRUE(menus.OpenFromStartMenu("challenges", error)) << error;
        // A failed ASSERT inside the lambda only leaves the lambda; this wrapper turns it into the
        // end of the test.
        ASSERT_NO_FATAL_FAILURE(screen.arrange(menus));
        RunSeconds(1.2f);
        std::ostringstream out;
        ASSERT_EQ(game->Run(out), 0) << game->Error();
        ASSERT_GT(std::filesystem::file_size(file), 1000u);
        screen.check(file);
        // The game goes only after the check, which still looks up its objects, and before its
        // saves are deleted, so the next round does not inherit this round's progress.
        game.reset();
        std::filesystem::remove_all(data.Path() / "Saves");
    }
}

}  // namespace
}  // namespace menustest
