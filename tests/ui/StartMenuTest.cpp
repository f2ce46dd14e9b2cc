// The start menu's bottom bar: buttons locked until their level with the level on their lock,
// badges, the slide in after the show's delay, the play hint in its place, and the start overlay.
#include <cmath>
#include <string>
#include <vector>

#include "src/features/idle/Idle.h"
#include "src/progression/GemManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "src/gameplay/CubeController.h"
#include "src/core/App.h"
#include "src/core/MessageManager.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/menus/StartOverlay.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

using BottomButton = StartMenu::BottomButton;

// Builds the settings that a test puts in uiConfig before StartGame. The list is taken by value
// and moved into the config, so a caller may pass a temporary or, as the table of cases below
// does, a const list that has to stay whole for its own case.
CommonUiConfig BarConfig(std::vector<StartMenu::BottomButtonData> buttons, int minLevel = 3) {
    CommonUiConfig config;
    config.startMenuMinLevel = minLevel;
    config.startMenuBottomButtons = std::move(buttons);
    return config;
}

// The tests share one order of work: fill uiConfig, start the game, play a level, then let time
// run until the bar has come to rest. Positions and taps mean something only after that last step.
class StartMenuTest : public GameUiFixture {
protected:
    StartMenu& Menu() { return *Ui().Get<StartMenu>(); }
    // EXPECT_LT only records a failure and carries on, so the lookup goes through at(), which
    // throws for a bad index instead of reading past the end of the list.
    engine::SceneObject& BottomButtonAt(size_t index) {
        const auto& buttons = Menu().GetBottomButtons();
        EXPECT_LT(index, buttons.size());
        return *buttons.at(index).Get();
    }
};

TEST_F(StartMenuTest, ALockedButtonNamesItsLevelHidesItsBadgesAndIgnoresTaps) {
    // Two buttons of the same kind differ only in their lock level. Level 7 lies between 5 and 10,
    // so one bar holds a locked button and an open one, and a difference between them can come
    // only from the lock.
    uiConfig = BarConfig({{BottomButton::IDLE, 10}, {BottomButton::IDLE, 5}});
    StartGame();
    // The island's jobs: two buildings of the harbour on offer would need 60 gems; the hut alone is one.
    GemManager::instance->SetGemsCommand(25);
    PlayCommonLevel(7);
    RunSeconds(0.6f);
    ASSERT_EQ(Menu().GetBottomButtons().size(), 2u);
    // The bar has to be at rest before the taps, or the buttons would still be on their way to
    // their places.
    ASSERT_FLOAT_EQ(Menu().GetBarY(), Menu().GetBarShownY());

    struct Case {
        size_t index;
        bool locked;
    };
    // At level 7 the button for level 10 is locked and the one for level 5 is open. The lock's
    // text and icon must show exactly when the base, the icon and the badge do not.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.locked ? "lock level 10" : "lock level 5");
        engine::SceneObject& button = BottomButtonAt(c.index);
        EXPECT_EQ(button.Find("LockText")->IsActiveSelf(), c.locked);
        EXPECT_EQ(button.Find("LockIcon")->IsActiveSelf(), c.locked);
        EXPECT_EQ(button.Find("Base")->IsActiveSelf(), !c.locked);
        EXPECT_EQ(button.Find("Icon")->IsActiveSelf(), !c.locked);
        EXPECT_EQ(button.Find("Notifications/Badge")->IsActiveSelf(), !c.locked) << "one job, one badge";
        if (c.locked) {
            EXPECT_EQ(button.Find("LockText")->GetComponent<engine::Text>()->text, "Level 10");
        }
        Tap(button);
        EXPECT_EQ(Idle::instance->IsVisible(), !c.locked) << "only the open button opens the island";
        // Hidden again after the tap, so that an island opened in one case cannot be taken for the
        // result of the next.
        Idle::instance->Hide();
    }
}

TEST_F(StartMenuTest, ATapOnALockedButtonShakesItAndSaysFromWhichLevelItOpens) {
    uiConfig = BarConfig({{BottomButton::IDLE, 10}, {BottomButton::IDLE, 5}});
    StartGame();
    PlayCommonLevel(7);
    RunSeconds(0.6f);
    engine::SceneObject& locked = BottomButtonAt(0);
    engine::SceneObject& message = Object("StartMenu/LockedMessage");
    EXPECT_FALSE(message.IsActiveSelf());

    Tap(locked);
    // A moment after the tap the shake is still running. It can tilt the button either way, hence
    // the absolute angle.
    RunSeconds(0.05f);
    EXPECT_GT(std::abs(locked.GetTransform().GetLocalEulerAngles().z), 1.0f) << "the locked button does not shake";
    EXPECT_EQ(Menu().GetLockedMessage(), "Unlocks at level 10");
    RunSeconds(0.2f);  // faded in
    const engine::Rect said = message.GetComponent<engine::RectTransform>()->GetScreenRect();
    const engine::Rect tapped = locked.GetComponent<engine::RectTransform>()->GetScreenRect();
    EXPECT_GT(said.min.y, tapped.max.y) << "the message is above the bar";
    // A tolerance of half the message's width means that the tapped button's centre lies somewhere
    // under the message. The message need not be centred on it exactly.
    EXPECT_NEAR(said.Center().x, tapped.Center().x, said.Width() * 0.5f) << "the message is over the tapped button";
    EXPECT_EQ(LevelState(), GameManager::State::READY_TO_PLAY) << "the tap started the level";
    EXPECT_FALSE(Idle::instance->IsVisible());

    // The 0.25 s already run count as well, so the message has had its configured time and 0.55 s
    // more when it is checked.
    RunSeconds(CommonUi::Config().lockedButton.messageSeconds + 0.3f);
    EXPECT_FALSE(message.IsActiveSelf()) << "the message stays up";
    EXPECT_FLOAT_EQ(locked.GetTransform().GetLocalEulerAngles().z, 0.0f) << "the button is left tilted";

    // An open button neither shakes nor says anything: it opens its screen.
    Tap(BottomButtonAt(1));
    EXPECT_TRUE(Idle::instance->IsVisible());
    EXPECT_FALSE(message.IsActiveSelf());
    EXPECT_FLOAT_EQ(BottomButtonAt(1).GetTransform().GetLocalEulerAngles().z, 0.0f);
}

TEST_F(StartMenuTest, TheBarWaitsTheShowDelayHiddenThenSlidesIn) {
    // A lock level of 0 leaves the button open, and level 3 is exactly the bar's minimum level,
    // which is enough to show it.
    uiConfig = BarConfig({{BottomButton::SKINS, 0}});
    StartGame();
    PlayCommonLevel(3);
    RunSeconds(0.6f);
    StartMenu& menu = Menu();
    ASSERT_FLOAT_EQ(menu.GetBarY(), menu.GetBarShownY());
    // The hidden place is derived from the shown one: a shown height of 110 would give -40 less
    // BAR_HIDE_OFFSET.
    EXPECT_FLOAT_EQ(menu.GetBarHiddenY(), menu.GetBarShownY() - 150.0f - StartMenu::BAR_HIDE_OFFSET);

    // The checks follow one timeline. With a delay of 0.3 s and a slide of 0.2 s, 0.25 s is still
    // inside the delay, 0.40 s is halfway through the slide and 0.55 s is past its end at 0.5 s.
    Ui().ShowStartMenu(0.3f);
    EXPECT_FLOAT_EQ(menu.GetBarY(), menu.GetBarHiddenY()) << "at once";
    RunSeconds(0.25f);
    EXPECT_FLOAT_EQ(menu.GetBarY(), menu.GetBarHiddenY()) << "through the delay";
    RunSeconds(0.15f);
    EXPECT_GT(menu.GetBarY(), menu.GetBarHiddenY()) << "sliding";
    EXPECT_LT(menu.GetBarY(), menu.GetBarShownY());
    RunSeconds(0.15f);
    EXPECT_FLOAT_EQ(menu.GetBarY(), menu.GetBarShownY()) << "in 0.2 s";

    Ui().Invoke("ShowSettingsMenu");
    RunSeconds(0.25f);
    EXPECT_FLOAT_EQ(menu.GetBarY(), menu.GetBarHiddenY()) << "slides out as the menu hides";
}

TEST_F(StartMenuTest, TheBarStaysHiddenBelowItsLevelOrWithoutButtonsAndDropsTheBannerSpaceWithoutAds) {
    struct Case {
        const char* name;
        int level;
        std::vector<StartMenu::BottomButtonData> buttons;
        bool ads;
        bool barShown;
        // The bar's resting height is 110 with ads and 0 without, whether or not the bar comes up
        // in that case.
        float shownY;
    };
    const std::vector<Case> cases = {
        {"below the start menu's level", 2, {{BottomButton::SKINS, 0}}, true, false, 110.0f},
        {"no buttons", 5, {}, true, false, 110.0f},
        {"ads off", 5, {{BottomButton::SKINS, 0}}, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uiConfig = BarConfig(c.buttons);
        // The callback is kept in the fixture, so it captures a copy of the flag and not a
        // reference into the table of cases.
        const bool ads = c.ads;
        beforeFirstFrame = [ads] { App::currentConfig.ads = ads; };
        StartGame();
        PlayCommonLevel(c.level);
        // Long enough for a slide to finish, so the bar is either fully up or has really stayed
        // down, and not merely late.
        RunSeconds(1.0f);
        EXPECT_FLOAT_EQ(Menu().GetBarShownY(), c.shownY);
        EXPECT_FLOAT_EQ(Menu().GetBarY(), c.barShown ? Menu().GetBarShownY() : Menu().GetBarHiddenY());
        // This object follows the ads and not the buttons: in the last case the bar is up while
        // BottomBar is inactive.
        EXPECT_EQ(Object("StartMenu/BottomBar").IsActiveSelf(), c.ads);
        EXPECT_EQ(Object("AdBar").IsActiveSelf(), c.ads);
    }
}

TEST_F(StartMenuTest, ThePlayHintLeavesTheBlocksAndTheHoleInSightAndMakesWayForTheBar) {
    // Projects an object's box (half-extent `half` in world units) onto the screen.
    const auto screenBox = [this](engine::Vec3 centre, float half) {
        const engine::Camera& camera = *engine::Camera::Main(game->GetWorld());
        // Starts inside out, so that the first corner sets both ends: a corner at (300, 500) makes
        // min and max (300, 500), and the other seven widen the box from there.
        engine::Rect box{engine::Vec2(1e9f), engine::Vec2(-1e9f)};
        for (float dx : {-half, half})
            for (float dy : {-half, half})
                for (float dz : {-half, half}) {
                    const engine::Vec3 p = camera.WorldToScreenPoint(centre + engine::Vec3(dx, dy, dz));
                    box.min = glm::min(box.min, engine::Vec2(p.x, p.y));
                    box.max = glm::max(box.max, engine::Vec2(p.x, p.y));
                }
        return box;
    };
    const auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        // Strict comparisons, so boxes that merely touch do not overlap: one ending at x = 100 and
        // one beginning at x = 100 give 100 < 100, which is false.
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    };
    struct Case {
        int level;
        // Decides whether the bar or the hint is shown. A minimum of 99 keeps the bar away at
        // level 7, so the hint can be measured against that level's blocks; a minimum of 3 brings
        // the bar and the hint must go.
        int startMenuMinLevel;
        bool hint;
    };
    // Level 7's blocks reach down towards the hole; the bar comes from level 3 in the shipped game.
    for (const Case c : {Case{1, 3, true}, Case{2, 3, true}, Case{7, 99, true}, Case{7, 3, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", bar from level " + std::to_string(c.startMenuMinLevel));
        uiConfig = BarConfig({{BottomButton::SKINS, 3}}, c.startMenuMinLevel);
        StartGame();
        PlayCommonLevel(c.level);
        RunSeconds(1.0f);
        engine::SceneObject& hint = Object("StartMenu/Hint");
        ASSERT_EQ(hint.IsActiveInHierarchy(), c.hint);
        // A hidden hint covers nothing, so there is no rectangle to compare.
        if (!c.hint) continue;
        const engine::Rect rect = hint.GetComponent<engine::RectTransform>()->GetScreenRect();
        HoleController& hole = *HoleController::instance;
        // The hole is boxed by its radius on each axis, which makes a square around the circle: a
        // hint over a corner of that square already fails.
        EXPECT_FALSE(overlap(rect, screenBox(hole.GetTransform().GetPosition(), hole.GetHoleRadius()))) << "over the hole";
        // Counts the blocks still in play whose box meets the hint. A half-extent of 0.5 gives
        // each block a box one unit wide, and each overlap adds 1.
        int covered = 0;
        for (const CubeController* cube : game->GetWorld().FindObjectsOfType<CubeController>())
            covered += !cube->IsDestroyed() && overlap(rect, screenBox(cube->GetTransform().GetPosition(), 0.5f));
        EXPECT_EQ(covered, 0) << "blocks under the hint";
    }
}

TEST_F(StartMenuTest, TheStartOverlayStartsTheLevelOnATap) {
    CommonUiConfig config;
    config.hasStartOverlay = true;
    uiConfig = config;
    StartGame();
    ASSERT_TRUE(Object("StartMenu/StartOverlay").IsActiveInHierarchy());
    TouchLevel();
    // Both the overlay and the hole could answer the same touch. Exactly one start event shows
    // that the level was started once.
    EXPECT_EQ(CountEvents("Events.Progression.Start"), 1) << "the overlay's, not the hole's as well";
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

}  // namespace
}  // namespace menustest
