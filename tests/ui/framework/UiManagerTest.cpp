// The UI manager and the static show/hide operations in the running frame loop: the stack, fades
// and their timings, lookups by name and by type, operations by name, screens with their own
// canvas, the level end, the back key, the start check, the drag threshold and the safe area.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Screen.h"
#include "engine/scene/Layers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/Ui.h"
#include "tests/ui/framework/UiTestWorld.h"

using namespace blockfall;
using engine::LogCapture;
using engine::LogLevel;
using uitest::RecordingElement;
using uitest::UiTestWorld;

namespace {

// The element must have a CanvasGroup, as the pointer is not checked.
engine::CanvasGroup& GroupOf(UiElement& element) {
    return *element.GetComponent<engine::CanvasGroup>();
}

TEST(UiManagerTest, ALevelStartHidesEveryScreenAndEmptiesTheStack) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("StartMenu");
    // A node without a UiElement component, to show that the level start leaves such objects
    // alone.
    engine::SceneObject& plain = UiKit::Node(*ui.canvas, "Decoration", UiKit::Layout::Stretch());
    ui.Start();
    EXPECT_EQ(UiManagerBase::main, ui.manager) << "the manager at the root of the scene is main";
    EXPECT_EQ(ui.manager->GetCanvas(), ui.canvas->GetComponent<engine::Canvas>());
    // Hidden means three things together: the object is inactive, its group is fully transparent,
    // and it lets touches through.
    EXPECT_FALSE(menu.GetSceneObject().IsActiveSelf());
    EXPECT_EQ(GroupOf(menu).alpha, 0.0f);
    EXPECT_FALSE(GroupOf(menu).blocksRaycasts);
    EXPECT_TRUE(plain.IsActiveSelf()) << "only UI elements are hidden";

    ui.manager->Show(&menu);
    ASSERT_EQ(ui.manager->GetStack().size(), 1u);
    // A second level start with a screen still open: it must both hide the screen and drop it from
    // the stack.
    ui.RaiseInit();
    EXPECT_TRUE(ui.manager->GetStack().empty());
    EXPECT_FALSE(menu.GetSceneObject().IsActiveSelf());
}

TEST(UiManagerTest, TheStackListsAShownElementOnceAndHidingCallsTheHooksOnlyWhenShown) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("StartMenu");
    RecordingElement& settings = ui.AddElement("SettingsMenu");
    ui.Start();

    ui.manager->Show(&menu);
    // A filled std::any selects the OnShow overload that takes data; the menu shown without any
    // gets the plain one.
    ui.manager->Show(&settings, false, true, 1.0f, std::any(0.3f));
    // Shown again while still on the stack: the hook runs a second time, but the menu keeps its
    // first place and gets no second entry.
    ui.manager->Show(&menu);
    EXPECT_EQ(menu.shows, 2) << "OnShow runs at every show";
    EXPECT_EQ(settings.showsWithData, 1);
    // The cast must name the exact type stored. Asking for a double here would throw.
    EXPECT_EQ(std::any_cast<float>(settings.lastData), 0.3f);
    EXPECT_EQ(ui.manager->GetStack(), (std::vector<UiElement*>{&menu, &settings})) << "listed once, in show order";
    EXPECT_TRUE(Ui::IsActive(menu.GetSceneObject()));
    EXPECT_EQ(GroupOf(menu).alpha, 1.0f);

    ui.manager->Hide(&menu, false, false);
    EXPECT_EQ(menu.hides, 1);
    EXPECT_FALSE(menu.GetSceneObject().IsActiveSelf());
    EXPECT_EQ(ui.manager->GetStack(), std::vector<UiElement*>{&settings});
    // Hidden once more without data and once with it, so that neither OnHide overload can slip
    // through.
    ui.manager->Hide(&menu);
    ui.manager->Hide(&menu, true, true, 1.0f, std::any(1));
    EXPECT_EQ(menu.hides, 1) << "hiding a hidden element calls no hooks";
    EXPECT_EQ(menu.hidesWithData, 0);

    // Hiding directly through Ui leaves the element on the stack.
    Ui::Hide(GroupOf(settings), false, false);
    EXPECT_TRUE(ui.manager->IsOnStack(&settings));
}

TEST(UiManagerTest, ElementsThatRequireDataSayWhenTheyGetNone) {
    UiTestWorld ui;
    RecordingElement& fail = ui.AddElement("FailMenu");
    // The one flag answers for both hooks, so the show and the hide below each log an error.
    fail.requiresData = true;
    ui.Start();
    LogCapture log;
    ui.manager->Show(&fail);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI element \"FailMenu\" requires data passed to its OnShow"));
    EXPECT_EQ(fail.shows, 1) << "OnShow runs in any case";
    ui.manager->Hide(&fail);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI element \"FailMenu\" requires data passed to its OnHide"));
    EXPECT_EQ(fail.hides, 1);

    log.Clear();
    // Only the presence of data is checked by the manager, so a string serves as well as any other
    // value.
    ui.manager->Show(&fail, false, true, 1.0f, std::any(std::string("record")));
    ui.manager->Hide(&fail, false, true, 1.0f, std::any(std::string("record")));
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST(UiManagerTest, FadesLastTheirShareOfAFifthOfASecondOnUnscaledTime) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("Menu");
    engine::SceneObject& badge = UiKit::Node(menu.GetSceneObject(), "Badge", UiKit::Layout::Centered({100, 100}));
    AnimatedUiElement& animated = *badge.AddComponent<AnimatedUiElement>();
    ui.Start();
    // If the fades ran on scaled time, each frame would advance them by only 1/600 s and every
    // alpha below would be missed.
    ui.world.GetTime().timeScale = 0.1f;  // the slow motion of a fail does not slow menus
    engine::CanvasGroup& group = GroupOf(menu);

    // A fade-in from alpha 0.5 at speed 2 lasts (1 - 0.5) x 0.2 / 2 = 0.05 s: three frames.
    Ui::MakeVisible(group);
    // Set by hand after MakeVisible, so that the fade starts half way and has only the remaining
    // half to cover.
    group.alpha = 0.5f;
    Ui::FadeIn(group, 2.0f, true);
    EXPECT_TRUE(group.blocksRaycasts);
    EXPECT_FALSE(group.interactable) << "not interactable until the fade ends";
    // Two frames are 2/60 s of the fade's 3/60 s, so two thirds of the missing 0.5 is added: about
    // 0.83.
    ui.Frame(2);
    EXPECT_NEAR(group.alpha, 0.5f + 0.5f * (2.0f / 3.0f), 0.01f);
    // Four frames in total, one more than the fade needs, so rounding in the frame times cannot
    // leave it just short of its end.
    ui.Frame(2);
    EXPECT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(group.interactable);

    // Hide without fade but animated still fades out, at the default speed: 0.2 s from full alpha,
    // while the animated elements shrink away.
    ui.manager->Show(&menu);
    ui.Frame();
    ui.manager->Hide(&menu, false, true);
    EXPECT_FALSE(group.blocksRaycasts) << "touches pass at once";
    // Six frames are 0.1 s, half of the 0.2 s fade. The object has to stay active meanwhile, or
    // the fade would not be seen.
    ui.Frame(6);
    EXPECT_NEAR(group.alpha, 0.5f, 0.01f);
    EXPECT_TRUE(menu.GetSceneObject().IsActiveSelf());
    EXPECT_EQ(animated.GetCurrentSequenceType(), AnimatedUiElement::SequenceType::DISAPPEAR);
    // Eleven frames, about 0.183 s: past the 0.16 s shrink but before the fade ends at 0.2 s, so
    // the badge is gone while the menu is still active.
    ui.Frame(5);
    EXPECT_NEAR(badge.GetTransform().GetLocalScale().x, 0.0f, 0.01f) << "shrunk in 0.16 s";
    // Thirteen frames, about 0.217 s, which is past the end of the fade.
    ui.Frame(2);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(menu.GetSceneObject().IsActiveSelf()) << "deactivated when the fade ends";

    // A fade-out cut short by a show leaves the element shown.
    ui.manager->Show(&menu, true);
    // Three of the fade-in's twelve frames, so the hide that follows starts from a partly shown
    // menu.
    ui.Frame(3);
    ui.manager->Hide(&menu, true, false);
    ui.Frame(2);
    ui.manager->Show(&menu);
    // Longer than a whole fade. Had the interrupted fade-out kept its last step, it would have
    // deactivated the menu by now.
    ui.Seconds(0.5f);
    EXPECT_TRUE(menu.GetSceneObject().IsActiveSelf());
    EXPECT_EQ(group.alpha, 1.0f);
}

TEST(UiManagerTest, LookupsByNameOrTypeReportWhatIsMissing) {
    UiTestWorld ui;
    engine::SceneObject& menus = UiKit::Node(*ui.canvas, "Menus", UiKit::Layout::Stretch());
    // Placed one level down, so that looking it up by name needs the path and not just the
    // element's own name.
    RecordingElement& settings = UiKit::Element<RecordingElement>(menus, "Settings");
    UiKit::Node(*ui.canvas, "Decoration", UiKit::Layout::Stretch());
    ui.Start();
    LogCapture log;

    EXPECT_EQ(ui.manager->Show("Menus/Settings"), &settings) << "a path under the canvas";
    EXPECT_EQ(settings.shows, 1);
    ui.manager->Hide("Menus/Settings", false, false);
    EXPECT_EQ(settings.hides, 1);

    EXPECT_EQ(ui.manager->Show("Missing"), nullptr);
    ui.manager->Hide("Missing");
    // Counts two because the show and the hide each report the failed lookup.
    EXPECT_EQ(log.Count(LogLevel::Error, "UI object \"Missing\" not found"), 2);
    // The object exists here but has no UiElement, which gets a message of its own and still
    // returns null.
    EXPECT_EQ(ui.manager->Show("Decoration"), nullptr);
    ui.manager->Hide("Decoration");
    EXPECT_EQ(log.Count(LogLevel::Error, "UI object \"Decoration\" is not a UiElement"), 2);
    EXPECT_TRUE(ui.manager->GetStack().empty());

    // By type: inactive elements are found; IsActive answers false when there is no such element.
    EXPECT_EQ(ui.manager->Get<RecordingElement>(), &settings);
    // The element was hidden above, so it is found by type and yet not active.
    EXPECT_FALSE(ui.manager->IsActive<RecordingElement>());
    EXPECT_EQ(ui.manager->Show<RecordingElement>(), &settings);
    EXPECT_TRUE(ui.manager->IsActive<RecordingElement>());
    // OtherElement derives from RecordingElement and not the other way round, so the settings
    // element does not answer to it.
    EXPECT_EQ(ui.manager->Get<uitest::OtherElement>(), nullptr);
    EXPECT_FALSE(ui.manager->IsActive<uitest::OtherElement>());
    ui.manager->Hide<uitest::OtherElement>();  // nothing to hide, nothing happens
    EXPECT_TRUE(UiManagerBase::IsElementOfType<RecordingElement>(&settings));
    EXPECT_FALSE(UiManagerBase::IsElementOfType<uitest::OtherElement>(&settings));
}

TEST(UiManagerTest, OperationsByNameRunWithTheirParameterAndUnknownOnesAreReported) {
    UiTestWorld ui;
    ui.Start();
    LogCapture log;
    // Called through the base class, which knows the operations only by the names that the
    // concrete manager registered in its Init.
    UiManagerBase& main = *UiManagerBase::main;
    main.Invoke("Ping");
    main.Invoke("ShowChallengeAfterSceneLoad", std::any(4));
    main.Invoke("ShowMessage", std::any(std::string("No ad is ready")));
    // A string literal is stored in std::any as a const char*, not as a std::string, and a string
    // operation has to accept both.
    main.Invoke("ShowMessage", std::any("plain text"));
    EXPECT_EQ(ui.manager->calls, (std::vector<std::string>{"Ping", "challenge 4", "message No ad is ready",
                                                           "message plain text"}));

    ui.manager->calls.clear();
    main.Invoke("ShowSecretMenu");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI method \"ShowSecretMenu\" not found"));
    // A parameter of the wrong type is reported and the operation is not run; a missing one, as in
    // the ShowMessage call below, is treated the same way.
    main.Invoke("ShowChallengeAfterSceneLoad", std::any(std::string("four")));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI method \"ShowChallengeAfterSceneLoad\" takes an int"));
    main.Invoke("ShowMessage");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI method \"ShowMessage\" takes a string"));
    // Invoke catches what the operation throws and logs it as an exception, so a failing operation
    // does not stop its caller.
    EXPECT_NO_THROW(main.Invoke("Throw"));
    EXPECT_EQ(log.Messages(LogLevel::Exception).size(), 1u);
    EXPECT_TRUE(ui.manager->calls.empty());
}

TEST(UiManagerTest, AScreenWithItsOwnCanvasIsHiddenByItsCanvasAndLayer) {
    UiTestWorld ui;
    RecordingElement& skins = ui.AddElement("SkinsMenu");
    // Added before Start, so that the first hiding already treats the element as a screen with its
    // own canvas.
    skins.GetSceneObject().AddComponent<engine::Canvas>();
    engine::SceneObject& preview = UiKit::Node(skins.GetSceneObject(), "Preview", UiKit::Layout::Stretch());
    ui.Start();
    const int uiLayer = engine::Layers::NameToLayer("UI");
    const int defaultLayer = engine::Layers::NameToLayer("Default");

    engine::Canvas& canvas = *skins.GetComponent<engine::Canvas>();
    // Such a screen is switched off by disabling its canvas, so being active says nothing about
    // being shown. Ui::IsActive has to be asked instead.
    EXPECT_TRUE(skins.GetSceneObject().IsActiveSelf()) << "hidden at the level start, yet active";
    EXPECT_FALSE(canvas.IsEnabled());
    EXPECT_FALSE(Ui::IsActive(skins.GetSceneObject()));
    EXPECT_FALSE(Ui::IsActive(preview)) << "under a disabled canvas";

    ui.manager->Show(&skins);
    EXPECT_TRUE(canvas.IsEnabled());
    EXPECT_TRUE(Ui::IsActive(preview));
    // Showing sets the layer on the children as well, not just on the object that has the canvas.
    EXPECT_EQ(preview.GetLayer(), uiLayer);

    ui.manager->Hide(&skins, false, false);
    EXPECT_TRUE(skins.GetSceneObject().IsActiveSelf());
    EXPECT_TRUE(preview.IsActiveInHierarchy());
    EXPECT_FALSE(canvas.IsEnabled());
    // Hiding moves the whole subtree to the Default layer, while every object in it stays active.
    EXPECT_EQ(skins.GetSceneObject().GetLayer(), defaultLayer);
    EXPECT_EQ(preview.GetLayer(), defaultLayer);
    EXPECT_FALSE(ui.manager->IsActive<RecordingElement>());
    ui.manager->Hide(&skins);
    // One hide is counted from before. The manager must judge by the canvas here, as the object
    // itself is still active.
    EXPECT_EQ(skins.hides, 1) << "hidden already: no hooks";
}

TEST(UiManagerTest, TheLevelEndAndTheBackKeyWalkACopyOfTheStack) {
    UiTestWorld ui;
    RecordingElement& a = ui.AddElement("A");
    RecordingElement& b = ui.AddElement("B");
    RecordingElement& c = ui.AddElement("C");
    ui.Start();
    for (RecordingElement* element : {&a, &b, &c}) ui.manager->Show(element);
    // A's OnHide hides B through the manager (a menu closing its sub-menu).
    a.onHide = [&] { ui.manager->Hide(&b); };
    // The walk goes in show order. A comes first and its hook hides B, which leaves the stack
    // while the copy still lists it; the walk then has to pass over B and go on to C.
    ui.RaiseEnd();
    EXPECT_EQ(a.hides, 1);
    EXPECT_EQ(b.hides, 1) << "hidden once, not again by the walk";
    EXPECT_EQ(c.hides, 1) << "not skipped when B left the stack";
    EXPECT_TRUE(c.GetSceneObject().IsActiveSelf()) << "the level end hides nothing itself";

    // Back key: from the top down; the first element that takes it ends the walk.
    ui.RaiseInit();
    // The level start has just emptied the stack, so only the A and B shown below take part in the
    // walk.
    a.onHide = nullptr;
    a.takesBackKey = true;
    ui.manager->Show(&a);
    ui.manager->Show(&b);
    // B is on top and does not take the key, so the walk goes on down to A, which does.
    EXPECT_TRUE(ui.manager->HandleBackButtonPress());
    a.takesBackKey = false;
    EXPECT_FALSE(ui.manager->HandleBackButtonPress());
}

TEST(UiManagerTest, OnlyTheFirstRootManagerBecomesMain) {
    UiTestWorld ui;
    engine::SceneObject& second = ui.world.CreateObject("IdleUiManager");
    // Sits under the first manager's object, so it is not at the root of the scene and cannot
    // become main.
    ui.world.CreateObject("Nested", ui.managerObject).AddComponent<uitest::TestUiManager>();
    second.AddComponent<uitest::TestUiManager>();
    // Must exist before Start, because the managers start in its first frame and the error is
    // logged then.
    LogCapture log;
    ui.Start();
    EXPECT_EQ(UiManagerBase::main, ui.manager);
    EXPECT_EQ(log.Count(LogLevel::Error, "Two UI managers qualify for main"), 1) << "the nested one never qualifies";
    EXPECT_EQ(ui.manager->inits, 1);
}

TEST(UiManagerTest, ALevelMayStartOnlyAwayFromTheUiAndWithTheConnectivityOverlaysConsent) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("Menu");
    UiKit::ButtonParts settings =
        UiKit::Button(menu.GetSceneObject(), "SettingsButton", "", UiColors::Signature(),
                      UiKit::Layout::At(UiKit::Anchor::TOP_RIGHT, {-20, -20}, {100, 100}), UiIcons::GEAR);
    ui.Start();
    // Shown without fade or animation, so that the button is in its final place after one frame.
    ui.manager->Show(&menu, false, false);
    ui.Frame();

    ui.Press(ui.CentreOf(settings.object));
    EXPECT_FALSE(UiManagerBase::CanStartGame()) << "the press is on a button";
    // Released first, so that the next press is a new one with its own target.
    ui.Release(ui.CentreOf(settings.object));
    ui.Press(engine::Vec2(270.0f, 300.0f));
    EXPECT_TRUE(UiManagerBase::CanStartGame()) << "the press is on the level";

    // The press is still on the level, so the refusal can come only from this callback.
    UiManagerBase::connectivityCanStartGame = [] { return false; };
    EXPECT_FALSE(UiManagerBase::CanStartGame());
    // The callback is static and outlives the test, so it is cleared to keep it out of later ones.
    UiManagerBase::connectivityCanStartGame = nullptr;
}

TEST(UiManagerTest, TheDragThresholdFollowsTheScreenDensityFromItsFirstValue) {
    UiTestWorld ui;
    // Set before Start, because the threshold is scaled when the manager starts and at each level
    // start.
    ui.UiSystem().SetScreenDpi(480.0f);
    // Read before the manager has touched it. This is the value all later scaling starts from.
    const int initial = ui.UiSystem().GetDragThreshold();
    ui.Start();
    EXPECT_EQ(ui.manager->GetDefaultPixelDragThreshold(), initial);
    EXPECT_EQ(ui.UiSystem().GetDragThreshold(), initial * 3);
    ui.RaiseInit();
    EXPECT_EQ(ui.UiSystem().GetDragThreshold(), initial * 3) << "scaled from the first value, not again";
    // A low density would scale the threshold down, so this checks the lower limit, and that the
    // earlier factor of 3 is not kept.
    ui.UiSystem().SetScreenDpi(120.0f);
    ui.RaiseInit();
    EXPECT_EQ(ui.UiSystem().GetDragThreshold(), initial) << "never below the default";
}

TEST(SafeAreaTest, ElementsMoveClearOfCutOutsOnceLessTheMargin) {
    struct Case {
        const char* what;
        engine::Vec2 anchorMin, anchorMax;
        engine::Rect safe;                      // pixels of a 1152 x 2560 screen (576 reference units wide)
        engine::Vec2 expectedMin, expectedMax;  // screen rectangle afterwards, reference units from the bottom left
    };
    // A 100-pixel cut-out at the top of a 2560-pixel screen is 50 reference units: 50 - 13 = 37.
    const engine::Rect topCut{{0, 0}, {1152, 2460}};
    // The screen is 1152 / 576 = 2 pixels to a unit, so 1280 units high. The badge's top starts at
    // 1217, already below the cut-out's edge at 1230, and still moves by 37: the anchor decides,
    // not an overlap. On the left, 60 pixels are 30 units, and 30 - 13 = 17.
    const Case cases[] = {
        {"top-anchored badge moves down", {0.5f, 1}, {0.5f, 1}, topCut, {238, 1080}, {338, 1180}},
        {"full-screen panel loses its top", {0, 0}, {1, 1}, topCut, {0, 0}, {576, 1243}},
        {"bottom-anchored bar stays", {0, 0}, {1, 0}, topCut, {0, 0}, {576, 100}},
        {"no cut-outs: nothing moves", {0.5f, 1}, {0.5f, 1}, {{0, 0}, {1152, 2560}}, {238, 1117}, {338, 1217}},
        {"left cut-out moves a left bar right", {0, 0}, {0, 1}, {{60, 0}, {1152, 2560}}, {17, 0}, {117, 1280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, since an element is adjusted only once and the screen size
        // and safe area must be in place before Start.
        UiTestWorld ui;
        ui.world.GetExtension<engine::Screen>().SetSize(1152, 2560);
        ui.UiSystem().SetSafeArea(c.safe);
        UiKit::Layout layout{c.anchorMin, c.anchorMax, engine::Vec2(0.5f), engine::Vec2(0.0f), engine::Vec2(0.0f)};
        // Equal anchors on an axis give no span to fill, so a fixed size is needed there. Where
        // they differ, size 0 means exactly the span between them.
        if (c.anchorMin.x == c.anchorMax.x) layout.size.x = 100.0f;
        if (c.anchorMin.y == c.anchorMax.y) layout.size.y = 100.0f;
        // With the pivot in the middle, the centre is at 1280 - 113 = 1167 and the badge covers
        // 1117 to 1217. The 50 used for the other edges is half of 100 and puts the bar flush
        // against the edge.
        if (c.anchorMin.y == 1.0f) layout.position.y = -113.0f;
        if (c.anchorMax.y == 0.0f) layout.position.y = 50.0f;
        if (c.anchorMax.x == 0.0f) layout.position.x = 50.0f;
        engine::SceneObject& element = UiKit::Node(*ui.canvas, "Element", layout);
        element.AddComponent<SafeAreaUiElement>();
        ui.Start();
        // A second adjustment would lower the badge by another 37 units, to 1043, and fail the
        // check.
        ui.RaiseInit();  // adjusted once only
        ui.Frame();
        const float s = ui.canvas->GetComponent<engine::Canvas>()->GetScaleFactor();
        const engine::Rect rect = element.GetComponent<engine::RectTransform>()->GetScreenRect();
        EXPECT_NEAR(rect.min.x / s, c.expectedMin.x, 0.01f);
        EXPECT_NEAR(rect.min.y / s, c.expectedMin.y, 0.01f);
        EXPECT_NEAR(rect.max.x / s, c.expectedMax.x, 0.01f);
        EXPECT_NEAR(rect.max.y / s, c.expectedMax.y, 0.01f);
    }
}

}  // namespace
