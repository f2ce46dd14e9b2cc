// The island as a player meets it: opened from the start menu's island button, a building bought
// through its "+" marker and raised piece by piece, its prize collected and refilled on the wall
// clock, a decoration unlocked by the test ad, the camera dragged about, and the back key home.
// Drawn offscreen into PNGs under the build folder's "test-output/screens".
#include <algorithm>

#include "app/MenuNavigator.h"
#include "src/services/notifications/NotificationManager.h"
#include <chrono>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/BottomPanel.h"
#include "src/features/idle/BuyMessageBox.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleButtonController.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IdleOverlays.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/InIdleMenu.h"
#include "src/features/idle/PanZoom.h"
#include "src/features/idle/PlusIndicatorController.h"
#include "src/features/idle/PrizeIndicator.h"
#include "src/features/idle/UnitPanel.h"
#include "src/progression/GemManager.h"
#include "src/ui/menus/StartMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace idletest {
namespace {

using namespace blockfall;
using namespace std::chrono;

// Looks through messages at the Error level only; the same text logged as a warning does not
// count.
bool Logged(const engine::LogCapture& log, const std::string& part) {
    for (const std::string& message : log.Messages(engine::LogLevel::Error))
        if (message.find(part) != std::string::npos) return true;
    return false;
}

class IslandTest : public menustest::GameUiFixture {
protected:
    ManualClock clock;  // installed before the game starts: every timer of the island reads it

    // Brings the game to the start menu at the wanted level with an exact balance. Level 1 is
    // where a new game stands, so nothing is played for it. It holds fatal checks, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop with it.
    void StartAtLevel(int level, int gems, CommandLine options = {}) {
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        if (level != 1) {
            PlayCommonLevel(level);
            WaitForInterstitialToClose();
        }
        // Set after the level has been played, so gems earned on the way do not alter the balance
        // the test counts from.
        GemManager::instance->SetGemsCommand(gems);
        WaitForStartMenu();
    }
    void WaitForStartMenu() {
        // Waits up to 240 frames, about four seconds, and then another half second before the test
        // taps anything.
        ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("StartMenu/SettingsButton")); }, 240));
        RunSeconds(0.5f);
    }
    // Finds the button by its controller and not by its place in the bar, so a new order of the
    // buttons does not break the tests. Gives null if the bar has none.
    engine::SceneObject* IslandButton() {
        for (const auto& button : Ui().Get<StartMenu>()->GetBottomButtons())
            if (button && button->GetComponent<IdleButtonController>()) return button.Get();
        return nullptr;
    }
    // Taps the island button of the start menu's bar, as a player does.
    void OpenIsland() {
        engine::SceneObject* button = IslandButton();
        ASSERT_NE(button, nullptr) << "the island button is in the bar";
        Tap(*button);
        ASSERT_TRUE(game->RunUntil([] { return Idle::instance->IsVisible(); }, 30)) << "the island did not open";
        RunSeconds(0.5f);
    }
    IdleUiManager& IslandUi() { return *IdleUiManager::instance; }
    // A wrong path is reported first and then dereferenced, so the reported path is the last thing
    // seen before a crash.
    engine::SceneObject& IslandObject(const std::string& path) {
        engine::SceneObject* object = IslandUi().GetCanvas()->GetSceneObject().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    AreaController& Area(const std::string& id) { return *Idle::instance->GetArea(id); }
    engine::Vec2 ScreenOf(engine::Vec3 world) {
        const engine::Vec3 p = Idle::instance->GetIdleCamera()->WorldToScreenPoint(world);
        // The depth is dropped; pointer input and colour samples need only the pixel position.
        return {p.x, p.y};
    }
    PlusIndicatorController* Marker(const std::string& unitId) {
        // The argument true includes inactive markers. That matters for a finished building, whose
        // marker still exists but is hidden, whereas null means that the building has no marker at
        // all.
        for (auto* marker : game->GetWorld().FindObjectsOfType<PlusIndicatorController>(true))
            if (marker->unitId == unitId) return marker;
        return nullptr;
    }
    void TapMarker(const std::string& unitId) {
        PlusIndicatorController* marker = Marker(unitId);
        ASSERT_NE(marker, nullptr) << "no marker over " << unitId;
        // A marker stands in the island's world and not on a canvas, so the centre of its face is
        // projected through the island's camera to find where to tap.
        TapAt(ScreenOf(
            marker->GetSceneObject().Find(PlusIndicatorController::FACE_OBJECT)->GetTransform().GetPosition()));
        RunSeconds(0.5f);
    }
    // Buys a building through its marker and buy box and waits for it to stand.
    void Build(const std::string& unitId) {
        ASSERT_NO_FATAL_FAILURE(TapMarker(unitId));
        ASSERT_TRUE(IslandUi().IsAnyMenuPresent()) << "the buy box of " << unitId;
        Tap(IslandObject("BuyMessageBox/Box/BuyButton"));
        AreaController* area = Idle::instance->GetAreaOfUnit(unitId);
        // The wait ends when the area stops building and not after a fixed time, since buildings
        // may have different numbers of pieces. The limit of 20 seconds only guards against a
        // building that never finishes.
        ASSERT_TRUE(game->RunUntil([area] { return !area->IsBuilding(); }, 60 * 20));
        RunSeconds(0.3f);
    }
    PrizeIndicator* Prize(const std::string& unitId) {
        auto* overlay = IslandUi().Get<PrizeIndicatorsOverlay>();
        // Null when the overlay is not there, or when it has no indicator for the unit.
        return overlay ? overlay->Find(unitId) : nullptr;
    }
    int Gems() { return GemManager::instance->GetGemCount(); }
};

// The balance runs 25, 5 after the hut's 20 gems, then 15 and 25 after two prizes of 10. The
// manual clock stands still unless a test moves it, so the four hours can be checked to the
// second, while RunSeconds only runs frames for animations and building.
TEST_F(IslandTest, ABuildingIsBoughtWithGemsRaisedPieceByPieceAndPaysItsPrizeEveryFourHours) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 25));
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    EXPECT_FALSE(Ui().IsActive<StartMenu>() && FullyShown(Object("StartMenu/SettingsButton")));
    ASSERT_NE(Marker("hut"), nullptr);
    EXPECT_EQ(Marker("hut")->GetColor(), PlusIndicatorController::UNLOCKED_COLOR) << "25 gems pay for the hut";
    // No marker, instead of a grey one: grey stands for a price the balance does not cover, while
    // a building whose predecessor is not built is not offered at all.
    EXPECT_EQ(Marker("pier"), nullptr) << "the pier needs the hut first";
    EXPECT_EQ(Idle::instance->GetAvailableJobsCount(), 1) << "one building on offer that the balance pays for";

    ASSERT_NO_FATAL_FAILURE(TapMarker("hut"));
    ASSERT_TRUE(IslandUi().IsAnyMenuPresent());
    EXPECT_EQ(IslandObject("BuyMessageBox/Box/TopBar/Title").GetComponent<engine::Text>()->text, "Fisher's Hut");
    EXPECT_EQ(IslandObject("BuyMessageBox/Box/BuyButton/Base/Text").GetComponent<engine::Text>()->text, "20");
    Tap(IslandObject("BuyMessageBox/Box/BuyButton"));
    EXPECT_EQ(Gems(), 5);
    engine::SceneObject& hut = *Area("harbour").GetUnitById("hut")->unitTransform.Get();
    // Piece by piece: the first grows while the later ones wait at nothing.
    RunSeconds(1.6f);
    EXPECT_GT(hut.GetChild(0)->GetTransform().GetLocalScale().x, 0.9f);
    // Exactly zero and not merely small, so a piece that is not yet due cannot show through.
    EXPECT_EQ(hut.GetChild(3)->GetTransform().GetLocalScale().x, 0.0f);
    EXPECT_EQ(IslandUi().Get<BuildIndicatorsOverlay>()->RunningCount(), 1) << "the hammer over the piece being built";
    ASSERT_TRUE(game->RunUntil([this] { return !Area("harbour").IsBuilding(); }, 60 * 20));
    for (int i = 0; i < hut.GetChildCount(); ++i)
        EXPECT_FLOAT_EQ(hut.GetChild(i)->GetTransform().GetLocalScale().x, 1.0f);
    EXPECT_TRUE(IdleManager::instance->HasUnit("harbour", "hut"));
    EXPECT_NE(Marker("pier"), nullptr) << "building the hut offers the pier";
    // The marker is hidden, not destroyed, which is why the lookup has to find inactive ones too.
    ASSERT_NE(Marker("hut"), nullptr);
    EXPECT_FALSE(Marker("hut")->GetSceneObject().IsActiveSelf());

    // The first prize is ready at once; collecting it pays and starts four hours again.
    PrizeIndicator* prize = Prize("hut");
    ASSERT_NE(prize, nullptr);
    RunSeconds(0.2f);
    // A new building does not wait four hours for its first prize; the timer starts only when that
    // prize is collected.
    EXPECT_TRUE(prize->isPrizeReady);
    Tap(prize->GetSceneObject());
    EXPECT_EQ(Gems(), 15);
    EXPECT_FALSE(prize->isPrizeReady);
    EXPECT_TRUE(prize->IsTimeShown());
    ASSERT_TRUE(Idle::instance->GetScheduledNotificationTime().has_value());
    // The reminder is due exactly when the next prize is, so collecting is what plans it.
    EXPECT_EQ(*Idle::instance->GetScheduledNotificationTime(), clock.LocalNow() + hours(4));
    // ...and the reminder is planned with the notification manager, in local time.
    const auto& planned = NotificationManager::instance->GetSave().notifications;
    const auto reminder = std::find_if(planned.begin(), planned.end(), [](const auto& n) { return n.contextId == Idle::NOTIFICATION_ID; });
    ASSERT_NE(reminder, planned.end()) << "the island's reminder is planned";
    EXPECT_EQ(reminder->dateTime, *Idle::instance->GetScheduledNotificationTime());

    // The ring and the badge agree on the moment the prize is ready: exactly four hours on.
    clock.Advance(seconds(14399));
    RunSeconds(0.1f);
    EXPECT_FALSE(prize->isPrizeReady);
    // The count covers ready prizes and buildings the balance pays for, so 0 means that 15 gems
    // buy nothing on offer either.
    EXPECT_EQ(Idle::instance->GetAvailableJobsCount(), 0);
    clock.Advance(seconds(1));
    RunSeconds(0.1f);
    EXPECT_TRUE(prize->isPrizeReady);
    EXPECT_EQ(Idle::instance->GetAvailableJobsCount(), 1);
    Tap(prize->GetSceneObject());
    EXPECT_EQ(Gems(), 25);

    // The back key closes the island and the start menu comes back.
    PressBack();
    EXPECT_FALSE(Idle::instance->IsVisible());
    WaitForStartMenu();
    // The key that closes the island must not also reach the game, which would ask to go to the
    // background.
    EXPECT_FALSE(GameManager::instance->backgroundRequested) << "the island took the back key";
}

TEST_F(IslandTest, ABuildingTheBalanceDoesNotPayForOpensAGreyMarkerAndADisabledBuyButton) {
    // One gem short of the hut's price of 20, the nearest balance that must still be refused.
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 19));
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    EXPECT_EQ(Marker("hut")->GetColor(), PlusIndicatorController::LOCKED_COLOR);
    ASSERT_NO_FATAL_FAILURE(TapMarker("hut"));
    ASSERT_TRUE(IslandUi().IsAnyMenuPresent()) << "a grey marker still opens the box";
    EXPECT_FALSE(IslandUi().Get<BuyMessageBox>()->IsBuyButtonInteractable());
    // The tap lands on a disabled button, so neither the balance nor the list of owned units may
    // change.
    Tap(IslandObject("BuyMessageBox/Box/BuyButton"));
    EXPECT_EQ(Gems(), 19);
    EXPECT_FALSE(IdleManager::instance->HasUnit("harbour", "hut"));
    // A gem more turns the marker green; the back key closes the box first, then the island.
    EventManager::instance->Call(Events::Progression::AddGems(2));
    EXPECT_EQ(Marker("hut")->GetColor(), PlusIndicatorController::UNLOCKED_COLOR);
    // One press closes one layer: first the open box, then the island.
    PressBack();
    EXPECT_FALSE(IslandUi().IsAnyMenuPresent());
    EXPECT_TRUE(Idle::instance->IsVisible());
    PressBack();
    EXPECT_FALSE(Idle::instance->IsVisible());
}

TEST_F(IslandTest, ADecorationUnlockedByTheAdIsFreeOwnedAtOnceAndStaysOwned) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 0));
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    Tap(IslandObject("BottomPanel/Panel/DecorButton"));
    RunSeconds(0.5f);
    BottomPanel& panel = *IslandUi().Get<BottomPanel>();
    ASSERT_TRUE(panel.IsUp());
    engine::SceneObject& content = *panel.GetContent();
    ASSERT_EQ(content.GetChildCount(), 3) << "the harbour's three decorations";
    // This tap closes the panel and the one below opens it again. The panels must be reused, as a
    // refill on each opening would make six of the three.
    Tap(IslandObject("BottomPanel/Panel/DecorButton"));
    RunSeconds(0.5f);
    Tap(IslandObject("BottomPanel/Panel/DecorButton"));
    RunSeconds(0.5f);
    ASSERT_EQ(content.GetChildCount(), 3) << "opening the panel again makes no second set";

    UnitPanel& boat = *content.GetChild(1)->GetComponent<UnitPanel>();
    ASSERT_EQ(boat.unitId, "boat");
    // With a balance of 0, any charge would show in the gem count or block the unlock.
    Area("harbour").GetUnitById("boat")->price = 50;  // what an ad unlock must never charge
    Tap(*boat.GetSceneObject().Find("BuildButton"));
    // The ad runs for a while before it pays, so ownership is waited for, up to 30 seconds, and
    // not expected right after the tap.
    ASSERT_TRUE(game->RunUntil([] { return IdleManager::instance->HasUnit("harbour", "boat"); }, 60 * 30))
        << "the test ad never paid out";
    EXPECT_EQ(Gems(), 0) << "an ad unlock costs no gems";
    // The panel that was tapped must switch from the build button to the owned one by itself,
    // without being closed and opened again.
    EXPECT_TRUE(boat.built);
    EXPECT_TRUE(boat.GetSceneObject().Find("OwnedButton")->IsActiveSelf());
    EXPECT_FALSE(boat.GetSceneObject().Find("BuildButton")->IsActiveSelf());
    // The decoration is owned at once but still has to be raised; the island is left only when
    // that is done.
    ASSERT_TRUE(game->RunUntil([this] { return !Area("harbour").IsBuilding(); }, 60 * 20));

    PressBack();
    WaitForStartMenu();
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    EXPECT_TRUE(Area("harbour").GetUnitById("boat")->unitTransform->IsActiveSelf()) << "the boat is on the island";
    Tap(IslandObject("BottomPanel/Panel/DecorButton"));
    RunSeconds(0.5f);
    // The content object from before the island was closed is used again, so the panels outlive a
    // closed island and must still show the right state.
    EXPECT_TRUE(content.GetChild(1)->GetComponent<UnitPanel>()->built) << "still owned after reopening";
}

TEST_F(IslandTest, TheCameraFollowsADragAndStopsAtTheIslandsBounds) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 0));
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    engine::Camera& camera = *Idle::instance->GetIdleCamera();
    PanZoom& pan = *camera.GetSceneObject().GetComponent<PanZoom>();
    EXPECT_FLOAT_EQ(camera.orthographicSize, 60.0f) << "a 9:16 screen";
    const engine::Vec2 from = ScreenCentre();
    // The world point under the finger at the press. A drag must move the camera so that this
    // point follows the finger.
    const engine::Vec3 pressed = camera.ScreenToWorldPoint({from.x, from.y, 0.0f});
    game->GetScriptedInput().PointerDown(from);
    game->RunFrame();
    // A drag to the left shows more of what lies on the right, so the camera's offset grows in x.
    game->GetScriptedInput().PointerMove(from + engine::Vec2(-40.0f, 0.0f));
    game->RunFrame();
    const engine::Vec3 under = camera.ScreenToWorldPoint({from.x - 40.0f, from.y, 0.0f});
    EXPECT_NEAR(glm::length(under - pressed), 0.0f, 0.05f) << "the pressed point stays under the finger";
    EXPECT_GT(pan.GetOffset().x, 0.0f);
    // The finger ends 1240 pixels to the left and 1200 down from the press, far beyond what the
    // island allows, so both axes run into their upper bounds.
    for (int i = 1; i <= 40; ++i) {
        game->GetScriptedInput().PointerMove(
            from + engine::Vec2(-40.0f - 30.0f * static_cast<float>(i), -30.0f * static_cast<float>(i)));
        game->RunFrame();
    }
    // The release is reported at the starting point, far from the last drag position, and must
    // leave the camera at its bounds.
    game->GetScriptedInput().PointerUp(from);
    game->RunFrame();
    EXPECT_FLOAT_EQ(pan.GetOffset().x, PanZoom::MAX_X);
    EXPECT_FLOAT_EQ(pan.GetOffset().y, PanZoom::MAX_Y);
}

TEST(IslandCameraTest, TheOrthographicSizeFollowsTheScreensShapeAndTheDragClamps) {
    struct Case {
        float aspect, size;
    };
    for (const Case& c :
         {Case{9.0f / 16.0f, 60.0f}, Case{9.0f / 19.5f, 60.0f + (19.5f / 9.0f - 1.7777778f) / 0.5555556f * 20.0f},
          Case{3.0f / 4.0f, 50.0f}, Case{1.0f, 50.0f}})
        EXPECT_NEAR(Idle::CameraSize(c.aspect), c.size, 1e-3f) << c.aspect;
    // The bounds are not symmetric: x runs from -40 to 35 and y from -20 to 30. Each axis is
    // clamped alone, and an offset inside the bounds passes unchanged.
    EXPECT_EQ(PanZoom::ClampOffset({-100.0f, 100.0f}), engine::Vec2(-40.0f, 30.0f));
    EXPECT_EQ(PanZoom::ClampOffset({100.0f, -100.0f}), engine::Vec2(35.0f, -20.0f));
    EXPECT_EQ(PanZoom::ClampOffset({1.0f, 2.0f}), engine::Vec2(1.0f, 2.0f));
}

TEST(IslandClockTest, TheReminderIsPlannedInTheLocalTimeTheNotificationRulesUse) {
    ManualClock clock;
    // An offset of three and a half hours. At 22:00 local time it is 18:30 UTC, so the reminder is
    // due at 22:30 UTC, which is 02:00 on the device. Skipping the conversion would give hour 22
    // instead of 2, and a half-hour offset also catches code that counts in whole hours.
    clock.SetUtcOffset(minutes(210));
    clock.SetLocalTime(year{2024} / March / 3, hours(22));
    const SystemClock::UtcTime due = clock.UtcNow() + hours(4);
    EXPECT_EQ(Idle::ToLocalTime(due, clock), clock.LocalNow() + hours(4));
    EXPECT_EQ(SystemClock::LocalHour(Idle::ToLocalTime(due, clock)), 2) << "two at night on the device, not in UTC";
    // The argument is the time passed since the last collection, not the time left. At 0 the
    // display already stands at 03:59:59 and never shows a full four hours; with 61 of the 14400
    // seconds left it reads 00:01:01.
    EXPECT_EQ(PrizeIndicator::FormatRemaining(0.0f), "03:59:59");
    EXPECT_EQ(PrizeIndicator::FormatRemaining(14400.0f - 61.0f), "00:01:01");
}

TEST_F(IslandTest, WithNoAreaConfiguredTheIslandSaysSoAndStaysClosed) {
    // Level 3 and 100 gems rule out a locked button or an empty purse as the reason why the island
    // stays closed.
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 100));
    IdleManager::instance->config.areaConfigs.clear();
    // The areas are set up from the configuration in Init, so the emptied list takes effect only
    // after this call.
    IdleManager::instance->Init();
    engine::LogCapture log;
    MessageManager::instance->AskVoid("ShowIdle");
    EXPECT_FALSE(Idle::instance->IsVisible());
    EXPECT_TRUE(Logged(log, "The island has no area to show"));
    EXPECT_EQ(Idle::instance->GetAvailableJobsCount(), 0);
    // The badge asks by message, so this way has to cope with an island without areas as well.
    EXPECT_EQ(MessageManager::instance->AskInt("IdleNotificationCount"), 0);
}

TEST_F(IslandTest, BelowLevelThreeTheIslandButtonIsLockedAndOpeningItByNameIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(1, 100));
    std::string error;
    // The navigator must refuse and give the reason. Going round the lock would open an island
    // that a player at this level cannot reach.
    EXPECT_FALSE(MenuNavigator(*game).OpenFromStartMenu("idle", error));
    EXPECT_FALSE(Idle::instance->IsVisible());
    EXPECT_EQ(error, "the start menu's idle button is locked until level 3 (the player is at level 1)");
    engine::SceneObject* button = IslandButton();
    ASSERT_NE(button, nullptr);
    // The button is in the bar but cannot be pressed, so a locked feature stays visible to the
    // player.
    EXPECT_FALSE(button->GetComponent<engine::Button>()->interactable);
}

// ---- pictures -----------------------------------------------------------------------------------------

class IslandScreenshotTest : public IslandTest {
protected:
    void SetUp() override {
        CommandLine options;
        // The file name given here is not the one the pictures get; each test names its own when
        // it calls Snapshot.
        options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartAtLevel(3, 200, options));
    }
    void TearDown() override {
        // The game may be missing if the start failed in SetUp, as TearDown runs even then.
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
    }
};

TEST_F(IslandScreenshotTest, TheIslandWithTwoBuildingsAndADecoration) {
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    ASSERT_NO_FATAL_FAILURE(Build("hut"));
    // The pier gets its marker only once the hut stands, so the two must be built in this order.
    ASSERT_NO_FATAL_FAILURE(Build("pier"));
    // Unlocked directly with the ad as payment, which spares playing the ad and leaves the balance
    // alone.
    Area("harbour").SetUnitActiveById("palms", AreaController::Payment::AD);
    ASSERT_TRUE(game->RunUntil([this] { return !Area("harbour").IsBuilding(); }, 60 * 20));
    RunSeconds(1.0f);
    Snapshot("island.png");
    // Land, sea and the buildings' own colours where they stand.
    const engine::Vec3 sea = ColourAt({20.0f, 20.0f + static_cast<float>(frameHeight) * 0.2f});
    EXPECT_TRUE(IsBlue(sea)) << "the sea: " << sea.r << "," << sea.g << "," << sea.b;
    // A spot given relative to the harbour in world units and then projected, so it stays on the
    // grass if the camera's size or the picture's changes.
    const engine::Vec3 grass = ColourAt(
        ScreenOf(Area("harbour").GetSceneObject().GetTransform().GetPosition() + engine::Vec3(-12.0f, 0.8f, -18.0f)));
    // Colours run from 0 to 255. Green has to lead both other channels by a clear margin, which
    // allows for shading where an exact colour would not.
    EXPECT_TRUE(grass.g > grass.r + 30.0f && grass.g > grass.b + 30.0f)
        << "grass: " << grass.r << "," << grass.g << "," << grass.b;
    // Sampled at the centre of the hut's piece with index 2, its roof.
    const engine::Vec3 roof = ColourAt(ScreenOf(Area("harbour").GetUnitById("hut")->GetCenterPosition(2)));
    EXPECT_TRUE(IsRed(roof)) << "the hut's red roof: " << roof.r << "," << roof.g << "," << roof.b;
    const engine::Vec3 ring = ColourInside(*Prize("hut")->GetSceneObject().Find("Timer"), 0.05f);
    EXPECT_TRUE(ring.g > ring.r + 40.0f) << "the hut's prize ring is full and green: " << ring.r << "," << ring.g << ","
                                         << ring.b;
    EXPECT_TRUE(IsNear(ColourInside(IslandObject("InIdleMenu/BackButton/Base"), 0.2f),
                       engine::Vec3(64.0f, 143.0f, 237.0f), 40.0f))
        << "the blue back button";
}

TEST_F(IslandScreenshotTest, TheBuyBoxOfABuilding) {
    ASSERT_NO_FATAL_FAILURE(OpenIsland());
    ASSERT_NO_FATAL_FAILURE(TapMarker("hut"));
    // Half a second more than TapMarker already waits, before the picture is taken.
    RunSeconds(0.5f);
    Snapshot("island-buy-box.png");
    EXPECT_TRUE(IsNear(ColourInside(IslandObject("BuyMessageBox/Box"), 0.04f), engine::Vec3(255.0f), 20.0f))
        << "a white box";
    const engine::Vec3 buy = ColourInside(IslandObject("BuyMessageBox/Box/BuyButton/Base"), 0.1f);
    EXPECT_TRUE(buy.g > buy.r + 40.0f && buy.g > buy.b + 20.0f)
        << "a green buy button: " << buy.r << "," << buy.g << "," << buy.b;
    // The hut's picture: its red roof somewhere in the item's frame.
    int red = 0;
    const engine::Rect item =
        IslandObject("BuyMessageBox/Box/Item").GetComponent<engine::RectTransform>()->GetScreenRect();
    // A step of two pixels each way looks at a quarter of the pixels, so 50 hits stand for about
    // 200 red pixels, too many for a few stray ones.
    for (float y = item.min.y; y < item.max.y; y += 2.0f)
        for (float x = item.min.x; x < item.max.x; x += 2.0f) red += IsRed(ColourAt({x, y}));
    EXPECT_GT(red, 50) << "the hut's model is drawn in the box";
}

}  // namespace
}  // namespace idletest
