// The UI layer: rectangle math and the canvas scaler, raycasts, canvas-group gating, click routing
// through the real frame loop with scripted input, layout, page snap, text lines, and frames drawn
// offscreen checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleSystem.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// This is the time step passed to World::RunFrame, so sixty frames stand for one second in the
// tests below, whatever time the machine really takes.
constexpr float FRAME = 1.0f / 60.0f;
constexpr uint32_t ICON_STAR = 0xF005;  // the icon font's star

#ifndef BLOCKFALL_SOURCE_ASSETS
// The fallback is relative, so without a definition from the build the assets are looked for from
// the directory the tests are started in.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif
#ifndef BLOCKFALL_BUILD_DIR
// Render writes its pictures to "test-output" below this directory, and the fallback is again the
// working directory.
#define BLOCKFALL_BUILD_DIR "."
#endif

// A UI world of the default 540 × 960 screen (canvas scale 0.75) fed by scripted input.
class UiWorld {
public:
    // The world is handed a pointer to the `input` member, so a UiWorld has to stay at its address
    // while the world runs frames. Declare it after the World, so that it is destroyed first and
    // its destructor still has a world to talk to.
    explicit UiWorld(World& world) : world(world) { world.GetInput().SetSource(&input); }
    // `input` is destroyed right after this body, so the world must let go of the pointer here.
    // The offscreen tests depend on it, because there the world outlives the UiWorld until
    // TearDown.
    ~UiWorld() { world.GetInput().SetSource(nullptr); }

    // A canvas with a higher `order` lies above the others, whatever order they were created in.
    SceneObject& AddCanvas(const std::string& name, int order = 0) {
        SceneObject& object = world.CreateObject(name);
        object.AddComponent<Canvas>()->sortingOrder = order;
        return object;
    }
    // A box anchored at the parent's centre, at `position` of `size` (canvas units), with an image.
    SceneObject& AddBox(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                        Color color = Color(1.0f)) {
        SceneObject& object = world.CreateObject(name, &parent);
        // Anchors and pivot keep their defaults, which are the centre. A test that wants another
        // corner changes them afterwards, and `position` is then measured from the new anchor.
        RectTransform* rect = object.AddComponent<RectTransform>();
        rect->anchoredPosition = position;
        rect->sizeDelta = size;
        object.AddComponent<Image>()->color = color;
        return object;
    }
    // The result is in screen pixels, the space the scripted pointer and Raycast use, so it can be
    // passed straight to Tap or Press.
    Vec2 CentreOf(SceneObject& object) { return object.GetComponent<RectTransform>()->GetScreenRect().Center(); }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    // The pointer event is queued first and the frame after it delivers it. Press, Move and
    // Release each run a frame of their own, so a gesture is spread over successive frames as it
    // would be with a real finger.
    void Press(Vec2 at) {
        input.PointerDown(at);
        Frame();
    }
    void Move(Vec2 to) {
        input.PointerMove(to);
        Frame();
    }
    void Release(Vec2 at) {
        input.PointerUp(at);
        Frame();
    }
    // This takes two frames, with the press handled completely before the release arrives. A
    // handler that changes the scene on the press has therefore taken effect by the time of the
    // release.
    void Tap(Vec2 at) {
        Press(at);
        Release(at);
    }
    UiSystem& Ui() { return world.GetExtension<UiSystem>(); }

    // The world is borrowed, not owned, and has to outlive this object.
    World& world;
    ScriptedInput input;
};

// ---- rectangles and the scaler -----------------------------------------------------------------

TEST(RectTransformTest, PlacementFollowsAnchorsPivotOffsetAndSize) {
    // Each row gives the inputs of one placement and the corners it must produce. For "top right
    // corner, pivot there" the anchor is (200, 100), the position moves the pivot to (190, 90),
    // and a 40 × 20 box hanging from its own top right corner starts at (150, 70).
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Vec2 expectedMin, expectedMax;  // in the parent's space, parent (0,0)-(200,100)
    };
    // sizeDelta is added to the span between the anchors. With both anchors on one point the span
    // is 0 and sizeDelta is the size itself. In the row inset by 10 the span is 200 × 100, so -20
    // leaves 180 × 80, running from 10 to 190 and from 10 to 90.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {80, 40}, {120, 60}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -5}, {40, 20}, {90, 35}, {130, 55}},
        {"top right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 20}, {150, 70}, {190, 90}},
        {"bottom left, pivot centred", {0, 0}, {0, 0}, {0.5f, 0.5f}, {30, 20}, {40, 20}, {10, 10}, {50, 30}},
        {"stretched, inset by 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {190, 90}},
        {"stretched across the top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {0, 70}, {200, 100}},
        {"half the width, left", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}},
    };
    for (const Case& c : cases) {
        World world;
        SceneObject& object = world.CreateObject("Box");
        RectTransform& rect = *object.AddComponent<RectTransform>();
        rect.anchorMin = c.anchorMin;
        rect.anchorMax = c.anchorMax;
        rect.pivot = c.pivot;
        rect.anchoredPosition = c.position;
        rect.sizeDelta = c.sizeDelta;
        // Place is given the parent rectangle directly, so the arithmetic is tested without a
        // canvas, a scale or a frame.
        const RectTransform::Placement placed = rect.Place({{0, 0}, {200, 100}});
        // The placed rectangle is relative to the pivot, so the pivot position is added to reach
        // the parent's space. In the centred row the pivot is (100, 50) and the rectangle runs
        // from (-20, -10) to (20, 10), which gives (80, 40) to (120, 60).
        const Vec2 low = placed.pivotPosition + placed.rect.min, high = placed.pivotPosition + placed.rect.max;
        EXPECT_NEAR(low.x, c.expectedMin.x, 1e-3f) << c.what;
        EXPECT_NEAR(low.y, c.expectedMin.y, 1e-3f) << c.what;
        EXPECT_NEAR(high.x, c.expectedMax.x, 1e-3f) << c.what;
        EXPECT_NEAR(high.y, c.expectedMax.y, 1e-3f) << c.what;
    }
}

TEST(CanvasTest, ScalerMatchesTheReferenceHeightOnEveryScreen) {
    struct Case {
        int width, height;
        float scale;
    };
    // The scale is the screen height divided by 1280, and the width has no say in it: 960 / 1280 =
    // 0.75 and 2400 / 1280 = 1.875. The landscape row shows this best, since 1920 × 1080 gives
    // 1080 / 1280 = 0.84375.
    for (const Case& c : {Case{576, 1280, 1.0f}, Case{540, 960, 0.75f}, Case{1080, 2400, 1.875f},
                          Case{1440, 2560, 2.0f}, Case{1920, 1080, 0.84375f}}) {
        World world;
        world.GetExtension<Screen>().SetSize(c.width, c.height);
        UiWorld ui(world);
        SceneObject& canvasObject = ui.AddCanvas("Canvas");
        // A 100 × 50 box in the top-right corner, 10 units in from both edges.
        SceneObject& box = ui.AddBox(canvasObject, "Corner", Vec2(-10.0f, -10.0f), Vec2(100.0f, 50.0f));
        RectTransform* rect = box.GetComponent<RectTransform>();
        // With anchors and pivot all in the top right corner, the position (-10, -10) becomes the
        // gap between the box's corner and the screen's corner.
        rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(1.0f);
        ui.Frame();
        EXPECT_NEAR(canvasObject.GetComponent<Canvas>()->GetScaleFactor(), c.scale, 1e-4f)
            << c.width << "x" << c.height;
        const Rect screen = rect->GetScreenRect();
        // The gap is in canvas units and scales with everything else. At 540 × 960 it is 7.5
        // pixels, so the right edge lies at 532.5 and the box is 75 pixels wide.
        EXPECT_NEAR(screen.max.x, c.width - 10.0f * c.scale, 0.01f) << c.width;
        EXPECT_NEAR(screen.max.y, c.height - 10.0f * c.scale, 0.01f) << c.width;
        EXPECT_NEAR(screen.Width(), 100.0f * c.scale, 0.01f) << c.width;
        EXPECT_NEAR(screen.Height(), 50.0f * c.scale, 0.01f) << c.width;
        // The Transform sits on the pivot, and its world position is in screen pixels.
        EXPECT_NEAR(box.GetTransform().GetPosition().x, screen.max.x, 0.01f);
        EXPECT_NEAR(box.GetTransform().GetPosition().y, screen.max.y, 0.01f);
    }
}

TEST(CanvasTest, ChildRectanglesFollowTheirParentsScaleAndRotation) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& panel = ui.AddBox(canvas, "Panel", Vec2(0.0f), Vec2(200.0f, 200.0f));
    SceneObject& child = ui.AddBox(panel, "Child", Vec2(50.0f, 0.0f), Vec2(20.0f, 20.0f));
    // Only the panel is scaled. The child's offset and size both have to grow through the
    // hierarchy, while its own RectTransform values stay as they were.
    panel.GetTransform().SetLocalScale(Vec3(2.0f, 2.0f, 1.0f));
    ui.Frame();
    const Vec2 centre = ui.Ui().GetScreenSize() * 0.5f;
    // The offset passes through both scales: 50 units × 2 × 0.75 = 75 pixels to the right of the
    // centre. The width becomes 20 × 2 × 0.75 = 30 pixels in the same way.
    EXPECT_NEAR(ui.CentreOf(child).x, centre.x + 50.0f * 2.0f * 0.75f, 0.01f) << "scaled about the panel's pivot";
    EXPECT_NEAR(child.GetComponent<RectTransform>()->GetScreenRect().Width(), 20.0f * 2.0f * 0.75f, 0.01f);

    // The scale goes back to 1 so that the second half measures the rotation alone.
    panel.GetTransform().SetLocalScale(Vec3(1.0f));
    panel.GetTransform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, 90.0f));
    ui.Frame();
    // Positive z rotation is counterclockwise and y grows upwards, so the offset (50, 0) turns
    // into (0, 50). The child ends up 37.5 pixels above the centre, with no offset in x.
    EXPECT_NEAR(ui.CentreOf(child).x, centre.x, 0.01f) << "a quarter turn carries the child above the centre";
    EXPECT_NEAR(ui.CentreOf(child).y, centre.y + 50.0f * 0.75f, 0.01f);
}

// The safe area is in screen pixels from the bottom left. The one set here leaves out 40 pixels at
// the bottom and 60 at the top, and a reset goes back to the full screen size. No frame is needed
// for a change to show.
TEST(CanvasTest, SafeAreaIsTheWholeScreenUntilSet) {
    World world;
    UiWorld ui(world);
    EXPECT_EQ(ui.Ui().GetSafeArea(), (Rect{{0, 0}, {540, 960}}));
    ui.Ui().SetSafeArea({{0, 40}, {540, 900}});
    EXPECT_EQ(ui.Ui().GetSafeArea(), (Rect{{0, 40}, {540, 900}}));
    ui.Ui().ResetSafeArea();
    EXPECT_EQ(ui.Ui().GetSafeArea().max.y, 960.0f);
}

// ---- raycasts and gating -----------------------------------------------------------------------

TEST(UiRaycastTest, TopmostFirstAndOnlyWhatBlocksRaycasts) {
    World world;
    UiWorld ui(world);
    SceneObject& low = ui.AddCanvas("Low", 0);
    SceneObject& high = ui.AddCanvas("High", 5);
    SceneObject& back = ui.AddBox(low, "Back", Vec2(0.0f), Vec2(300.0f));
    SceneObject& front = ui.AddBox(low, "Front", Vec2(0.0f), Vec2(100.0f));  // later sibling: on top
    SceneObject& popup = ui.AddBox(high, "Popup", Vec2(0.0f), Vec2(50.0f));
    ui.Frame();
    const Vec2 centre = ui.CentreOf(front);
    // Raycast returns the whole stack under the point, not just the top hit. Canvases are ranked
    // by sortingOrder first, and within one canvas a later sibling comes before an earlier one.
    EXPECT_EQ(ui.Ui().Raycast(centre), (std::vector<SceneObject*>{&popup, &front, &back}));
    // The canvas scale makes the half widths 112.5 pixels for Back, 37.5 for Front and 18.75 for
    // Popup, so a point 60 pixels to the side is inside Back alone.
    EXPECT_EQ(ui.Ui().Raycast(centre + Vec2(60.0f, 0.0f)), (std::vector<SceneObject*>{&back}))
        << "outside the small boxes only the back one is hit";
    // The point is inside both canvases but outside their boxes. A canvas without a graphic of its
    // own is not a hit.
    EXPECT_TRUE(ui.Ui().Raycast(Vec2(2.0f, 2.0f)).empty());

    // There are two separate ways out of the raycast: a group takes out its object and what lies
    // below it, while raycastTarget takes out a single image.
    popup.AddComponent<CanvasGroup>()->blocksRaycasts = false;
    front.GetComponent<Image>()->raycastTarget = false;
    ui.Frame();
    EXPECT_EQ(ui.Ui().Raycast(centre), (std::vector<SceneObject*>{&back}));

    // The group sits on the canvas object, so it silences the whole tree including Back. Island
    // hangs below Back and still answers, because its own group stops the lookup from going
    // further up.
    low.AddComponent<CanvasGroup>()->blocksRaycasts = false;
    SceneObject& island = ui.AddBox(back, "Island", Vec2(0.0f), Vec2(10.0f));
    island.AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    ui.Frame();
    EXPECT_EQ(ui.Ui().Raycast(centre), (std::vector<SceneObject*>{&island}))
        << "a group ignoring its parents blocks even under one that doesn't";

    // IsPointerOverUi depends on where the pointer is, so the pointer is moved and a frame run
    // before asking. Island is the one thing it can be over here.
    ui.input.PointerMove(centre);
    ui.Frame();
    EXPECT_TRUE(ui.Ui().IsPointerOverUi());
    // Popup on the other canvas has already stopped blocking, so once this canvas is off nothing
    // under the pointer can take a hit.
    low.GetComponent<Canvas>()->SetEnabled(false);
    ui.Frame();
    EXPECT_FALSE(ui.Ui().IsPointerOverUi()) << "a disabled canvas takes no hits";
}

TEST(UiRaycastTest, NestedCanvasHidesItsSubtreeAndMasksClipHits) {
    World world;
    UiWorld ui(world);
    SceneObject& root = ui.AddCanvas("Canvas");
    SceneObject& screen = ui.AddBox(root, "Screen", Vec2(0.0f), Vec2(200.0f));
    // Screen gets a canvas of its own inside the outer one. It can then be switched off as a unit
    // without touching the active flags of its objects.
    screen.AddComponent<Canvas>();
    SceneObject& inside = ui.AddBox(screen, "Inside", Vec2(0.0f), Vec2(40.0f));
    // The viewport is centred 300 units up and covers 250 to 350, clear of Screen, which ends at
    // 100. The two halves of the test can't hit each other's boxes.
    SceneObject& viewport = ui.AddBox(root, "Viewport", Vec2(0.0f, 300.0f), Vec2(100.0f, 100.0f));
    viewport.AddComponent<RectMask>();
    // With its own image out of the way, a hit inside the viewport can be put down to Wide and an
    // empty result to the mask.
    viewport.GetComponent<Image>()->raycastTarget = false;
    SceneObject& wide = ui.AddBox(viewport, "Wide", Vec2(0.0f), Vec2(400.0f, 20.0f));
    ui.Frame();
    EXPECT_EQ(ui.Ui().Raycast(ui.CentreOf(inside)).front(), &inside);
    screen.GetComponent<Canvas>()->SetEnabled(false);
    ui.Frame();
    EXPECT_TRUE(ui.Ui().Raycast(ui.CentreOf(inside)).empty()) << "hidden with its canvas, objects still active";
    EXPECT_TRUE(inside.IsActiveInHierarchy());

    const Vec2 middle = ui.CentreOf(wide);
    EXPECT_EQ(ui.Ui().Raycast(middle).front(), &wide);
    // Wide reaches 150 pixels to each side of the middle and the mask 37.5, so the point 100
    // pixels out is inside the box but outside the mask.
    EXPECT_TRUE(ui.Ui().Raycast(middle + Vec2(100.0f, 0.0f)).empty()) << "clipped by the mask";
}

TEST(UiGatingTest, AParentGroupsInteractableGatesEveryButtonBelow) {
    struct Case {
        const char* what;
        bool outer, inner, innerIgnoresParents, button;
        bool clickable;
    };
    // A button is clickable when its own flag and the inner group's are on, and the outer group's
    // is on or the inner group ignores its parents. Each row after the first turns off one of
    // these, and the fourth shows that ignoring the parents makes up for an outer group that is
    // off.
    const Case cases[] = {
        {"all on", true, true, false, true, true},
        {"outer off", false, true, false, true, false},
        {"inner off", true, false, false, true, false},
        {"outer off, inner ignores parents", false, true, true, true, true},
        {"button off", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        World world;
        UiWorld ui(world);
        SceneObject& canvas = ui.AddCanvas("Canvas");
        SceneObject& menu = ui.AddBox(canvas, "Menu", Vec2(0.0f), Vec2(400.0f));
        menu.AddComponent<CanvasGroup>()->interactable = c.outer;
        SceneObject& row = ui.AddBox(menu, "Row", Vec2(0.0f), Vec2(300.0f, 100.0f));
        CanvasGroup* inner = row.AddComponent<CanvasGroup>();
        inner->interactable = c.inner;
        inner->ignoreParentGroups = c.innerIgnoresParents;
        SceneObject& object = ui.AddBox(row, "Button", Vec2(0.0f), Vec2(80.0f, 40.0f));
        Button* button = object.AddComponent<Button>();
        button->interactable = c.button;
        int clicks = 0, presses = 0;
        button->onClick.Add([&] { ++clicks; });
        // This handler sits next to the button and counts presses separately, so the test can tell
        // a press that never arrived from a click that was held back.
        object.AddComponent<PointerEvents>()->onPointerDown.Add([&](const PointerEventData&) { ++presses; });
        ui.Frame();
        EXPECT_EQ(button->IsInteractable(), c.clickable) << c.what;
        // The tap is sent even where no click is expected, so the gating is tested in the real
        // routing and not just in what IsInteractable reports.
        ui.Tap(ui.CentreOf(object));
        EXPECT_EQ(clicks, c.clickable ? 1 : 0) << c.what;
        EXPECT_EQ(presses, 1) << c.what << ": presses reach the handlers whatever the groups say";
    }
}

// ---- click routing -----------------------------------------------------------------------------

TEST(UiClickTest, DownAndUpOnTheSameButtonClickAndDraggingOffCancels) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& play = ui.AddBox(canvas, "Play", Vec2(0.0f), Vec2(200.0f, 80.0f));
    SceneObject& label = ui.AddBox(play, "Label", Vec2(0.0f), Vec2(100.0f, 40.0f));  // hit first, no handler
    SceneObject& other = ui.AddBox(canvas, "Other", Vec2(0.0f, -200.0f), Vec2(200.0f, 80.0f));
    std::vector<std::string> log;
    play.AddComponent<Button>()->onClick.Add([&] { log.push_back("play"); });
    other.AddComponent<Button>()->onClick.Add([&] { log.push_back("other"); });
    // The handlers share the button's object and write to the same log, so the log shows the order
    // of press, release and click as well as whether they happened.
    PointerEvents* events = play.AddComponent<PointerEvents>();
    events->onPointerDown.Add([&](const PointerEventData&) { log.push_back("down"); });
    events->onPointerUp.Add([&](const PointerEventData&) { log.push_back("up"); });
    ui.Frame();

    // Label lies on top and is hit first, but it has nothing that handles pointers, so the event
    // goes up to the parent. The expected order also fixes that the release handler runs before
    // the click.
    ui.Tap(ui.CentreOf(label));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "play"})) << "the label's press bubbles to its button";

    log.clear();
    ui.Press(ui.CentreOf(play));
    ui.Move(ui.CentreOf(other));
    ui.Release(ui.CentreOf(other));
    // The release goes to the object that was pressed, not the one now under the pointer, which is
    // why "up" is still logged for Play. A click needs both ends on the same object.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"})) << "released elsewhere: no click on either";

    log.clear();
    // Other has no PointerEvents, and Play gets no "up" because it was never pressed, so nothing
    // at all is logged.
    ui.Press(ui.CentreOf(other));
    ui.Release(ui.CentreOf(play));
    EXPECT_EQ(log, (std::vector<std::string>{})) << "a release alone is no click";

    log.clear();
    int removedCalls = 0;
    Button* button = play.GetComponent<Button>();
    // The id is known only after the second handler has been added, so the first one captures this
    // variable by reference and reads it when the click comes.
    int second = 0;
    button->onClick.Add([&] {
        button->onClick.Remove(second);  // removing a later handler during the click
        log.push_back("first");
    });
    // This handler is registered last and therefore still waiting when the earlier one removes it.
    // It must be skipped in the same click, which means the event has to cope with its list
    // changing while it is being called.
    second = button->onClick.Add([&] { ++removedCalls; });
    ui.Tap(ui.CentreOf(play));
    EXPECT_EQ(removedCalls, 0);
    // The handler that logs "play" is still registered and comes earlier, so only the last entry
    // is checked.
    EXPECT_EQ(log.back(), "first");
}

TEST(UiClickTest, AButtonDestroyedByItsOwnPressCausesNoClick) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& close = ui.AddBox(canvas, "Close", Vec2(0.0f), Vec2(100.0f));
    int clicks = 0;
    close.AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    // The object is destroyed while its release is being handled, which comes before the click.
    // The click step therefore has to notice that its target is gone and must not use the pointer
    // it kept from the press.
    close.AddComponent<PointerEvents>()->onPointerUp.Add([&](const PointerEventData&) { world.Destroy(&close); });
    ui.Frame();
    ui.Tap(ui.CentreOf(close));
    EXPECT_EQ(clicks, 0);
}

// ---- layout and scrolling ----------------------------------------------------------------------

TEST(UiLayoutTest, ARowArrangesChildrenAndANewChildSettlesOneFrameLater) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& bar = ui.AddBox(canvas, "Bar", Vec2(0.0f), Vec2(400.0f, 100.0f));
    HorizontalLayoutGroup* row = bar.AddComponent<HorizontalLayoutGroup>();
    row->spacing = 20.0f;
    row->childAlignment = HorizontalLayoutGroup::Alignment::LEFT;
    // The first two values are the padding at the horizontal ends. The left one shows in A's
    // position, and both together in the 20 units taken off the width at the end of this test.
    row->padding = Vec4(10.0f, 10.0f, 0.0f, 0.0f);
    SceneObject& a = ui.AddBox(bar, "A", Vec2(0.0f), Vec2(60.0f, 60.0f));
    SceneObject& b = ui.AddBox(bar, "B", Vec2(0.0f), Vec2(80.0f, 60.0f));
    ui.Frame();
    // Dividing by the canvas scale of 0.75 turns pixels back into canvas units, so the expected
    // values can be written in the units of the layout.
    const auto left = [&](SceneObject& o) { return o.GetComponent<RectTransform>()->GetScreenRect().min.x / 0.75f; };
    const float barLeft = left(bar);
    EXPECT_NEAR(left(a) - barLeft, 10.0f, 0.01f);
    // Each child starts after the padding, the widths before it and one spacing per gap. B is at
    // 10 + 60 + 20 = 90, and C later at 90 + 80 + 20 = 190.
    EXPECT_NEAR(left(b) - barLeft, 10.0f + 60.0f + 20.0f, 0.01f);

    SceneObject& c = ui.AddBox(bar, "C", Vec2(0.0f), Vec2(40.0f, 60.0f));
    // The row is arranged while a frame runs and not when a child is created. Code that adds a
    // child and reads its position at once sees the value it was created with.
    EXPECT_NEAR(c.GetComponent<RectTransform>()->anchoredPosition.x, 0.0f, 1e-4f) << "not arranged yet";
    ui.Frame();
    EXPECT_NEAR(left(c) - barLeft, 10.0f + 60.0f + 20.0f + 80.0f + 20.0f, 0.01f);

    row->controlChildWidth = true;
    b.SetActive(false);
    ui.Frame();
    // A and C are left to share the row: 400 less 20 of padding and 20 for the one gap is 360, so
    // 180 for each. Had the hidden B counted, there would be two gaps and three shares.
    EXPECT_NEAR(a.GetComponent<RectTransform>()->GetSize().x, (400.0f - 20.0f - 20.0f) / 2.0f, 0.01f)
        << "inactive children take no share";
}

TEST(UiScrollTest, HorizontalPageSnapSettlesOnTheSwipedPageAndCancelsTheClick) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& view = ui.AddBox(canvas, "View", Vec2(0.0f), Vec2(400.0f, 300.0f));
    view.AddComponent<RectMask>();
    ScrollRect* scroll = view.AddComponent<ScrollRect>();
    SceneObject& content = world.CreateObject("Content", &view);
    RectTransform* contentRect = content.AddComponent<RectTransform>();
    // Anchored and pivoted at the left edge, the content has x = 0 on the first page and -400 on
    // the second, so its position gives the page directly.
    contentRect->anchorMin = contentRect->anchorMax = contentRect->pivot = Vec2(0.0f, 0.5f);
    // The content is three times the width of the 400 unit view, which is where the page count of
    // 3 comes from.
    contentRect->sizeDelta = Vec2(1200.0f, 300.0f);
    scroll->content = contentRect;
    scroll->pageSnap = true;
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        SceneObject& page = ui.AddBox(content, "Page" + std::to_string(i), Vec2(0.0f), Vec2(400.0f, 300.0f));
        RectTransform* rect = page.GetComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(0.0f, 0.5f);
        rect->anchoredPosition.x = 400.0f * i;
        // Each page is a button filling the view, so a drag always begins on something clickable.
        // That makes the cancelled click worth testing.
        page.AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    }
    std::vector<int> pages;
    scroll->onPageChanged.Add([&](int page) { pages.push_back(page); });
    ui.Frame();
    ASSERT_EQ(scroll->GetPageCount(), 3);

    // Every gesture starts at this screen point, which stays over the view whichever page has been
    // scrolled under it.
    const Vec2 start = ui.CentreOf(view);
    const float unit = 0.75f;  // screen pixels per canvas unit
    ui.Press(start);
    // A quarter of a page is 100 units or 75 pixels. It is enough to count as a swipe although the
    // nearest page would still be the old one, so the page is not chosen by rounding the position.
    ui.Move(start - Vec2(100.0f * unit, 0.0f));  // a quarter page to the left
    ui.Release(start - Vec2(100.0f * unit, 0.0f));
    // One second of frames lets the snap run to its end. The position checked below is the resting
    // place and not a point on the way.
    ui.Frame(60);
    EXPECT_EQ(clicks, 0) << "the drag cancelled the page's click";
    EXPECT_EQ(scroll->GetPage(), 1);
    EXPECT_NEAR(contentRect->anchoredPosition.x, -400.0f, 0.01f);

    ui.Press(start);
    // 30 of 400 units is 7.5 percent of a page, too little to turn it, so the content returns to
    // -400 from the other side.
    ui.Move(start + Vec2(30.0f * unit, 0.0f));  // below the swipe fraction: back where it was
    ui.Release(start + Vec2(30.0f * unit, 0.0f));
    ui.Frame(60);
    EXPECT_EQ(scroll->GetPage(), 1);
    EXPECT_NEAR(contentRect->anchoredPosition.x, -400.0f, 0.01f);

    // The first of these swipes goes from page 1 to page 2, and the other two push against the end
    // and have to settle there again.
    for (int swipe = 0; swipe < 3; ++swipe) {
        ui.Press(start);
        ui.Move(start - Vec2(300.0f * unit, 0.0f));
        ui.Release(start - Vec2(300.0f * unit, 0.0f));
        ui.Frame(60);
    }
    EXPECT_EQ(scroll->GetPage(), 2) << "no page past the last";
    // The event fires for real changes only. The short drag that fell back and the two swipes past
    // the end add nothing to the list.
    EXPECT_EQ(pages, (std::vector<int>{1, 2}));
    ui.Tap(start);
    // The count covers the whole test, so it also proves that none of the drags above, not even
    // the short one, let a click through.
    EXPECT_EQ(clicks, 1) << "a tap without a drag still clicks";
}

// ---- text --------------------------------------------------------------------------------------

TEST(UiTextTest, LinesBreakAtNewlinesAndBetweenWordsToFitTheWidth) {
    // The first part measures and breaks lines on a Text that belongs to no object, so these calls
    // must work without a world, a canvas or a rectangle.
    Text text;
    text.fontSize = 40.0f;
    text.text = "Tap to restart";
    const float oneLine = text.MeasureWidth(text.text);
    ASSERT_GT(oneLine, 100.0f) << "the font measures real widths";
    // The extra unit keeps rounding in the measured width from forcing a break when the text fits
    // exactly.
    EXPECT_EQ(text.BreakLines(oneLine + 1.0f).size(), 1u);
    // The width is that of the wider of the two expected lines, so "Tap to" fits and the whole
    // sentence does not. The space at the break belongs to neither line.
    EXPECT_EQ(text.BreakLines(std::max(text.MeasureWidth("Tap to"), text.MeasureWidth("restart")) + 1.0f),
              (std::vector<std::string>{"Tap to", "restart"}));
    text.text = "Level\nFailed";
    EXPECT_EQ(text.BreakLines(1000.0f), (std::vector<std::string>{"Level", "Failed"}));
    text.text = "Supercalifragilistic";
    // There is no space to break at, so the word is split inside. Pieces no wider than "Super"
    // need more than two lines.
    EXPECT_GT(text.BreakLines(text.MeasureWidth("Super")).size(), 2u) << "a word too long is cut";
    text.wrap = false;
    text.text = "one two three four five";
    // With wrapping off the width is ignored, even one far too small for a single word.
    EXPECT_EQ(text.BreakLines(10.0f).size(), 1u);

    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& label = world.CreateObject("Label", &canvas);
    // The rectangle is sized with the measurements of `text`, so `placed` has to use the same font
    // size of 40. Two of its words then fit on a line and a third does not.
    label.AddComponent<RectTransform>()->sizeDelta = Vec2(text.MeasureWidth("one two") + 2.0f, 200.0f);
    Text* placed = label.AddComponent<Text>("one two one two");
    placed->fontSize = 40.0f;
    ui.Frame();
    EXPECT_EQ(placed->GetLineCount(), 2);
}

TEST(UiTextTest, Utf8RoundTripsAndMalformedBytesAreReplaced) {
    // The values cover each length UTF-8 has: one byte for 0x41, two for 0xE9, three for 0x20AC
    // and the icon, and four for 0x1F600.
    for (uint32_t code : {0x41u, 0xE9u, 0x20ACu, ICON_STAR, 0x1F600u})
        EXPECT_EQ(Text::DecodeUtf8(Text::EncodeUtf8(code)), (std::vector<uint32_t>{code}));
    // 0xC3 announces a second byte that never comes. The decoder must stop at the end of the
    // string, put one replacement character there and keep the "a" before it.
    EXPECT_EQ(Text::DecodeUtf8("a\xC3"), (std::vector<uint32_t>{'a', 0xFFFD}));
    // 0xFF can't occur in UTF-8, so it is replaced and decoding goes on with the next byte. The
    // literal is split because "b" is also a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Text::DecodeUtf8("\xFF"
                               "b"),
              (std::vector<uint32_t>{0xFFFD, 'b'}));
}

TEST(UiAssetTest, MissingSpriteAndFontLogAndFallBackToSomethingVisible) {
    // The capture has to exist before the two loads, since their error messages are what is looked
    // up below.
    LogCapture capture;
    const std::shared_ptr<Sprite> sprite = Sprite::Load("/nonexistent/button.png");
    // A failed load returns the shared placeholder and not null, so callers can draw the result
    // without checking it.
    EXPECT_EQ(sprite, Sprite::Missing());
    const std::shared_ptr<Font> font = Font::Load("/nonexistent/font.ttf");
    EXPECT_FALSE(font->HasFace());
    EXPECT_GT(font->GetGlyph('A', 32).size.x, 0.0f) << "a box stands in for the glyph";
    bool spriteLogged = false, fontLogged = false;
    for (const std::string& message : capture.Messages(LogLevel::Error)) {
        // Comparing the position with 0 demands that the message begins with this text, so the tag
        // and the bracketed path are part of what is tested.
        spriteLogged = spriteLogged || message.find("TEXTURE: [/nonexistent/button.png]") == 0;
        fontLogged = fontLogged || message.find("FONT: [/nonexistent/font.ttf]") == 0;
    }
    EXPECT_TRUE(spriteLogged);
    EXPECT_TRUE(fontLogged);
    EXPECT_TRUE(Font::Default()->HasFace()) << "a text font is installed (scripts/setup.sh)";
    EXPECT_TRUE(Font::Icons()->HasFace()) << "the icon font is installed (scripts/setup.sh)";
}

TEST(UiBatchTest, ImagesOfOneAtlasShareABatchAndOverlapsKeepTheirOrder) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    for (int i = 0; i < 50; ++i) {
        // The tiles are 40 wide and only 10 apart, so neighbours overlap. Overlap alone must not
        // split a batch as long as the texture stays the same.
        SceneObject& box = ui.AddBox(canvas, "Tile", Vec2(-250.0f + 10.0f * i, 0.0f), Vec2(40.0f));
        Image* image = box.GetComponent<Image>();
        image->sprite = i % 3 == 0 ? Sprite::RoundedRectangle() : i % 3 == 1 ? Sprite::Circle() : nullptr;
        image->type = Image::Type::SLICED;
    }
    ui.Frame();
    // BatchCount describes the list built last, so the list is built again before each count is
    // read.
    ui.Ui().BuildDrawList();
    EXPECT_EQ(ui.Ui().BatchCount(), 1) << "built-in sprites and plain panels share one atlas";

    // Ten buttons in a column, each a base with a label on it: one batch of bases, one of glyphs.
    for (int i = 0; i < 10; ++i) {
        // The buttons are 80 high and 100 apart, leaving a gap of 20 between them. No base covers
        // another button's label, so all bases can be drawn before all glyphs without changing the
        // picture.
        SceneObject& button = ui.AddBox(canvas, "Button", Vec2(0.0f, -500.0f + 100.0f * i), Vec2(200.0f, 80.0f));
        SceneObject& label = world.CreateObject("Text", &button);
        label.AddComponent<RectTransform>()->Stretch();
        label.AddComponent<Text>("Go " + std::to_string(i));
    }
    ui.Ui().BuildDrawList();
    EXPECT_EQ(ui.Ui().BatchCount(), 2);

    // A popup over the labels must be drawn after them: a third batch, last.
    ui.AddBox(canvas, "Popup", Vec2(0.0f, -500.0f), Vec2(300.0f, 300.0f), Color(1, 0, 0, 1));
    // The popup reaches from -650 to -350 and covers the labels of the first two buttons, at -500
    // and -400. It uses the same atlas as the bases, but joining their batch would put it under
    // those labels.
    const UiDrawList& list = ui.Ui().BuildDrawList();
    ASSERT_EQ(ui.Ui().BatchCount(), 3);
    EXPECT_EQ(list.batches.back().texture, Sprite::BuiltinAtlas());
    // A quad is two triangles of three corners each, hence 6. A larger count would mean that other
    // panels had been moved behind the glyphs.
    EXPECT_EQ(list.batches.back().count, 6u) << "only the popup's quad comes after the glyphs";
}

TEST(UiParticleTest, ParticlesEmittedInUiSpaceFlyToAMovableForceField) {
    World world;
    UiWorld ui(world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& effects = world.CreateObject("GemParticles", &canvas);
    UiParticleSystem* particles = effects.AddComponent<UiParticleSystem>();
    // Five seconds are 300 frames. The distance checks come after 45 and 135 frames, while the
    // particles are alive, and the last check after 375, when they must be gone.
    particles->lifetime = 5.0f;
    SceneObject& target = world.CreateObject("GemForceField", &canvas);
    // The field is 40 units in from the top right corner, which is 30 pixels, so it sits at (510,
    // 930) on the 540 × 960 screen.
    target.AddComponent<RectTransform>()->Set(Vec2(1.0f), Vec2(-40.0f, -40.0f), Vec2(10.0f));
    UiForceField* field = target.AddComponent<UiForceField>();
    particles->forceFields.push_back(field);
    ui.Frame();
    // Emit takes screen pixels, and ParticleScreenPosition has to give the same point back,
    // whatever space the particles are kept in.
    const Vec2 start(270.0f, 200.0f);
    particles->Emit(start, 12);
    ASSERT_EQ(particles->AliveCount(), 12u);
    EXPECT_NEAR(particles->ParticleScreenPosition(particles->Particles()[0]).x, start.x, 0.01f);
    const Vec2 goal(target.GetTransform().GetPosition());
    const auto nearest = [&] {
        // Starting from a huge value makes the check fail if no particle is left, instead of
        // passing on an empty list.
        float best = 1e30f;
        for (const UiParticle& p : particles->Particles())
            best = std::min(best, glm::length(particles->ParticleScreenPosition(p) - goal));
        return best;
    };
    const float before = glm::length(start - goal);
    ui.Frame(45);
    // The start is about 768 pixels from the field, so within 45 frames at least one particle has
    // to come nearer than about 384.
    EXPECT_LT(nearest(), before * 0.5f) << "pulled towards the field";

    // The new place is (30, 30), which is 1020 pixels from the old one. A particle still circling
    // the old spot can't come within half of that, so the check tells whether the field's position
    // is read anew as it moves.
    target.GetComponent<RectTransform>()->Set(Vec2(0.0f), Vec2(40.0f, 40.0f),
                                              Vec2(10.0f));  // moved to the other corner
    ui.Frame(90);
    const Vec2 moved(target.GetTransform().GetPosition());
    float best = 1e30f;
    for (const UiParticle& p : particles->Particles())
        best = std::min(best, glm::length(particles->ParticleScreenPosition(p) - moved));
    EXPECT_LT(best, glm::length(goal - moved) * 0.5f) << "they follow the field where it goes";
    ui.Frame(240);
    EXPECT_EQ(particles->AliveCount(), 0u) << "gone at the end of their lifetime";
}

// ---- drawn offscreen ---------------------------------------------------------------------------

struct Pixel {
    int r, g, b;
};

// GoogleTest uses this when a Pixel is streamed into a failure message, so a failed check shows
// the colour it found.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgb(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Tests that look at real pixels. Open makes the world and its offscreen platform, Render runs one
// frame and reads the picture back into `rgb`, and At and Count look into that copy. They show the
// last Render, so a later change to the scene needs another one before it can be seen.
class OffscreenUiTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 288;  // half the reference resolution: canvas scale 0.5
    static constexpr int HEIGHT = 640;

    void SetUp() override {
        // The paths are shared by the whole process, so the old ones are kept and put back in
        // TearDown for the tests that follow.
        savedPaths = Paths::Current();
        Paths paths = savedPaths;
        paths.assets = BLOCKFALL_SOURCE_ASSETS;
        Paths::SetCurrent(paths);
    }
    void TearDown() override {
        // The platform was opened on the world, so it goes first, while the world still exists.
        // The test's own UiWorld is already gone by now.
        platform.reset();
        world.reset();
        Paths::SetCurrent(savedPaths);
    }
    // It returns false if no platform could be opened, with the reason in `openError`, and the
    // test is then skipped rather than failed.
    bool Open() {
        world = std::make_unique<World>();
        PlatformSettings settings;
        settings.offscreen = true;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        platform = Platform::Open(*world, settings, openError);
        if (!platform) return false;
        SceneObject& cameraObject = world->CreateObject("Main Camera");
        Camera* camera = cameraObject.AddComponent<Camera>();
        camera->clearFlags = Camera::ClearFlags::SOLID_COLOR;
        // The background of 0.1 comes out near 25 in each channel. The checks below that ask for
        // less than 60 use it as the sign that nothing was drawn at that point.
        camera->backgroundColor = Color(0.1f, 0.1f, 0.1f, 1.0f);
        return true;
    }
    // The return type has to be void because the fatal ASSERT checks leave the function with a
    // plain return.
    void Render(const std::string& name) {
        world->RunFrame(FRAME);
        const std::filesystem::path file = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / name;
        ASSERT_TRUE(platform->GetRenderSystem().SaveScreenshot(file));
        int channels = 0;
        // The last argument asks for three channels whatever the file holds, so the offsets in At
        // can count on 3 bytes per pixel. `channels` receives the file's own number and isn't
        // needed.
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        ASSERT_NE(data, nullptr);
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
    }
    // A pixel at a screen point from the bottom left.
    Pixel At(Vec2 p) const {
        // A point off the picture reads the nearest edge pixel, which keeps the index below inside
        // `rgb`.
        const int x = std::clamp(static_cast<int>(p.x), 0, width - 1);
        // Image rows run from the top down while screen points count from the bottom, so the row
        // is flipped: at height 640 a point at y = 5 is in row 634.
        const int y = std::clamp(height - 1 - static_cast<int>(p.y), 0, height - 1);
        const unsigned char* q = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return {q[0], q[1], q[2]};
    }
    // Pixels inside a screen rectangle that satisfy a test.
    template <class F>
    int Count(const Rect& r, F test) const {
        int n = 0;
        // The upper ends are left out, so two rectangles sharing an edge on a whole pixel never
        // count it twice. The half added below aims at the middle of each pixel.
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
                if (test(At(Vec2(x + 0.5f, y + 0.5f)))) ++n;
        return n;
    }

    Paths savedPaths;
    std::unique_ptr<World> world;
    std::unique_ptr<Platform> platform;
    std::string openError;
    int width = 0, height = 0;
    // Three bytes per pixel, top row first, with no padding between rows.
    std::vector<unsigned char> rgb;
};

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper it
// would leave the helper and the test would carry on without a platform.
#define OPEN_OR_SKIP() \
    if (!Open()) GTEST_SKIP() << "no OpenGL ES 3.0 context can be made on this machine: " << openError

TEST_F(OffscreenUiTest, AButtonWithLabelAndIconIsDrawnOverTheWorld) {
    OPEN_OR_SKIP();
    UiWorld ui(*world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    // In bytes this colour is about (38, 140, 242), the values expected of the button's body
    // further down.
    const Color signature(0.15f, 0.55f, 0.95f, 1.0f);
    SceneObject& button = ui.AddBox(canvas, "PlayButton", Vec2(0.0f, -200.0f), Vec2(400.0f, 140.0f), signature);
    Image* base = button.GetComponent<Image>();
    base->sprite = Sprite::RoundedRectangle();
    base->type = Image::Type::SLICED;
    button.AddComponent<Button>();
    SceneObject& label = world->CreateObject("Text", &button);
    RectTransform* labelRect = label.AddComponent<RectTransform>();
    labelRect->Stretch();
    // The label is stretched over the button, made 120 units narrower and moved 40 to the right.
    // That leaves 100 units on the left for the icon and 20 on the right.
    labelRect->sizeDelta = Vec2(-120.0f, 0.0f);
    labelRect->anchoredPosition = Vec2(40.0f, 0.0f);
    label.AddComponent<Text>("PLAY")->fontSize = 64.0f;
    SceneObject& icon = world->CreateObject("Icon", &button);
    icon.AddComponent<RectTransform>()->Set(Vec2(0.0f, 0.5f), Vec2(30.0f, 0.0f), Vec2(80.0f, 80.0f));
    // With the pivot on the left edge, the 30 units set above are the gap between the button's
    // edge and the icon's edge, not its middle.
    icon.GetComponent<RectTransform>()->pivot = Vec2(0.0f, 0.5f);
    icon.AddComponent<Icon>(ICON_STAR)->fontSize = 72.0f;
    icon.GetComponent<Icon>()->color = Color(1.0f, 0.85f, 0.2f, 1.0f);

    // Fills, a tinted raw image with a colour above 1, and the transition overlay's full-screen fade.
    SceneObject& bar = ui.AddBox(canvas, "Bar", Vec2(0.0f, 200.0f), Vec2(400.0f, 60.0f), Color(0.2f, 0.9f, 0.3f, 1.0f));
    Image* fill = bar.GetComponent<Image>();
    fill->type = Image::Type::FILLED;
    fill->fillAmount = 0.5f;
    SceneObject& dial = ui.AddBox(canvas, "Dial", Vec2(0.0f, 400.0f), Vec2(160.0f, 160.0f), Color(1, 1, 1, 1));
    Image* radial = dial.GetComponent<Image>();
    radial->type = Image::Type::FILLED;
    radial->fillMethod = Image::FillMethod::RADIAL_360;
    radial->fillOrigin = Image::ORIGIN_TOP;
    radial->fillAmount = 0.25f;  // clockwise from the top: the top-right quarter
    SceneObject& swatch = world->CreateObject("Swatch", &canvas);
    swatch.AddComponent<RectTransform>()->Set(Vec2(0.5f), Vec2(0.0f, 0.0f), Vec2(100.0f, 100.0f));
    auto grey = std::make_shared<Texture>(1, 1, "Grey");
    grey->SetPixel(0, 0, 128, 128, 128, 255);
    RawImage* raw = swatch.AddComponent<RawImage>();
    raw->texture = grey;
    // The texture is multiplied by this colour, so 128 becomes 205, 102 and 51. The factor 1.6
    // must survive up to the multiplication, as clamping it to 1 would leave red at 128.
    raw->color = Color(1.6f, 0.8f, 0.4f, 1.0f);

    Render("ui-button.png");
    const Rect buttonRect = button.GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_NEAR(buttonRect.Width(), 200.0f, 0.01f) << "canvas scale 0.5";
    const Pixel body = At(buttonRect.min + Vec2(buttonRect.Width() * 0.5f, 6.0f));
    EXPECT_NEAR(body.r, 38, 6) << body;
    EXPECT_NEAR(body.g, 140, 6) << body;
    EXPECT_NEAR(body.b, 242, 6) << body;
    // One pixel in from the corner is outside the rounding, so the dark background is expected
    // there and not the button's strong blue.
    const Pixel corner = At(buttonRect.min + Vec2(1.0f, 1.0f));
    EXPECT_LT(corner.b, 60) << "the rounded corner leaves the world showing: " << corner;
    const auto white = [](Pixel p) { return p.r > 220 && p.g > 220 && p.b > 220; };
    const int labelPixels = Count(label.GetComponent<RectTransform>()->GetScreenRect(), white);
    EXPECT_GT(labelPixels, 300) << "the label's glyphs are drawn";
    const auto yellow = [](Pixel p) { return p.r > 200 && p.g > 160 && p.b < 120; };
    EXPECT_GT(Count(icon.GetComponent<RectTransform>()->GetScreenRect(), yellow), 200) << "the star icon is drawn";

    const Rect barRect = bar.GetComponent<RectTransform>()->GetScreenRect();
    // The bar is 200 pixels wide and filled to 100. The samples at 50 and 150 lie well clear of
    // that edge.
    EXPECT_GT(At(barRect.min + Vec2(barRect.Width() * 0.25f, 15.0f)).g, 200) << "filled half";
    EXPECT_LT(At(barRect.min + Vec2(barRect.Width() * 0.75f, 15.0f)).g, 60) << "empty half";
    const Vec2 dialCentre = dial.GetComponent<RectTransform>()->GetScreenRect().Center();
    // The samples are 20 pixels off the centre both ways, inside the 80 pixel dial but away from
    // the lines between the quarters. The two empty neighbours prove both the starting point and
    // the direction.
    EXPECT_GT(At(dialCentre + Vec2(20.0f, 20.0f)).r, 240) << "top-right quarter filled";
    EXPECT_LT(At(dialCentre + Vec2(-20.0f, 20.0f)).r, 60) << "top-left quarter empty";
    EXPECT_LT(At(dialCentre + Vec2(20.0f, -20.0f)).r, 60) << "bottom-right quarter empty";
    const Pixel tinted = At(swatch.GetComponent<RectTransform>()->GetScreenRect().Center());
    EXPECT_NEAR(tinted.r, 205, 4) << "128 × 1.6: colours above 1 brighten " << tinted;
    EXPECT_NEAR(tinted.g, 102, 4) << tinted;

    const int batches = platform->GetRenderSystem().DrawCallCount();
    EXPECT_LE(ui.Ui().BatchCount(), 5) << "panels, glyphs, icons, raw image";
    // Each batch costs at least one draw call, so the renderer's total can't be smaller than the
    // number of batches.
    EXPECT_GT(batches, ui.Ui().BatchCount() - 1);

    // The scene transition overlay: a full-screen image on its canvas, faded by its group.
    SceneObject& overlay = ui.AddCanvas("SceneTransitionOverlay", 1000);
    overlay.AddComponent<CanvasGroup>()->alpha = 0.5f;
    // The image sits on the canvas object itself, which covers the whole screen, so it needs no
    // size of its own.
    overlay.AddComponent<Image>()->color = Color(1.0f, 0.0f, 0.0f, 1.0f);
    Render("ui-button-overlay.png");
    const Pixel faded = At(Vec2(5.0f, 5.0f));
    // Half of full red over a background near 25 gives (255 + 25) / 2 = 140, and green falls to
    // half of 25, about 13. The sample is in the screen's corner, where the rest of the UI draws
    // nothing.
    EXPECT_NEAR(faded.r, 140, 6) << "half red over the dark world: " << faded;
    EXPECT_NEAR(faded.g, 13, 6) << faded;
}

TEST_F(OffscreenUiTest, MasksClipAndSlicedBordersShrinkWithThePixelsPerUnitMultiplier) {
    OPEN_OR_SKIP();
    UiWorld ui(*world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    // The view itself is fully transparent, so what shows up inside it comes from the box it
    // masks.
    SceneObject& view = ui.AddBox(canvas, "View", Vec2(0.0f, 0.0f), Vec2(200.0f, 200.0f), Color(0, 0, 0, 0));
    view.AddComponent<RectMask>();
    ui.AddBox(view, "Wide", Vec2(0.0f), Vec2(500.0f, 100.0f), Color(1, 1, 1, 1));
    SceneObject& round = ui.AddBox(canvas, "Round", Vec2(0.0f, 400.0f), Vec2(300.0f, 300.0f), Color(1, 1, 1, 1));
    Image* image = round.GetComponent<Image>();
    image->sprite = Sprite::RoundedRectangle();
    image->type = Image::Type::SLICED;
    image->pixelsPerUnitMultiplier = 0.25f;  // corners four times as large: 100 units
    Render("ui-mask.png");
    const Rect viewRect = view.GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_GT(At(viewRect.Center()).r, 240);
    EXPECT_GT(At(Vec2(viewRect.max.x - 2.0f, viewRect.Center().y)).r, 240);
    // Wide would reach 125 pixels from the centre, but the mask ends at 50. The points 2 pixels
    // inside and 4 outside that edge pin it down closely.
    EXPECT_LT(At(Vec2(viewRect.max.x + 4.0f, viewRect.Center().y)).r, 60) << "clipped outside the mask";
    const Rect roundRect = round.GetComponent<RectTransform>()->GetScreenRect();
    // 12 px in from the corner along the diagonal lies outside a 50 px (screen) radius.
    EXPECT_LT(At(roundRect.min + Vec2(12.0f, 12.0f)).r, 60);
    image->pixelsPerUnitMultiplier = 4.0f;  // corners 6 units: the same spot is inside
    Render("ui-mask.png");
    EXPECT_GT(At(roundRect.min + Vec2(12.0f, 12.0f)).r, 240);
}

TEST_F(OffscreenUiTest, AModelUnderACanvasIsDrawnInTheCanvasOrder) {
    OPEN_OR_SKIP();
    UiWorld ui(*world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    SceneObject& panel = ui.AddBox(canvas, "Panel", Vec2(0.0f), Vec2(500.0f, 500.0f), Color(0.1f, 0.2f, 0.9f, 1.0f));
    SceneObject& preview = world->CreateObject("SkinPreview", &canvas);
    preview.AddComponent<RectTransform>()->sizeDelta = Vec2(200.0f);
    SceneObject& model = world->CreateObject("Model", &preview);
    model.GetTransform().SetLocalScale(Vec3(200.0f));  // canvas units: 100 screen pixels
    auto material = std::make_shared<Material>(Color(0.9f, 0.1f, 0.1f, 1.0f), "Red");
    // Without lighting the cube shows the material's plain colour, so the pixel checks don't
    // depend on lights or on the face seen.
    material->lit = false;
    model.AddComponent<MeshRenderer>(Mesh::Cube(), material);
    // The cover is created last and must hide the model. It spans 25 to 75 pixels right of the
    // centre and the model ends at 50, so they overlap between 25 and 50.
    ui.AddBox(canvas, "Cover", Vec2(100.0f, 0.0f), Vec2(100.0f, 300.0f), Color(0.1f, 0.9f, 0.2f, 1.0f));
    Render("ui-model.png");
    const Vec2 centre = panel.GetComponent<RectTransform>()->GetScreenRect().Center();
    // The three samples take one layer each: -25 is on the model alone, 40 is where the cover lies
    // over the model, and -80 is past the model but still on the panel, which reaches to -125.
    const Pixel modelPixel = At(centre + Vec2(-25.0f, 0.0f));
    EXPECT_GT(modelPixel.r, 200) << "the model over the panel: " << modelPixel;
    EXPECT_LT(modelPixel.b, 80) << modelPixel;
    const Pixel covered = At(centre + Vec2(40.0f, 0.0f));
    EXPECT_GT(covered.g, 200) << "the later image over the model: " << covered;
    const Pixel beside = At(centre + Vec2(-80.0f, 0.0f));
    EXPECT_GT(beside.b, 200) << "the panel beside it: " << beside;
    EXPECT_EQ(ui.Ui().Models().size(), 1u);
}

TEST_F(OffscreenUiTest, ARawImageTilesARepeatingTextureAcrossAWideUvRectangle) {
    OPEN_OR_SKIP();
    UiWorld ui(*world);
    SceneObject& canvas = ui.AddCanvas("Canvas");
    auto stripes = std::make_shared<Texture>(2, 1, "Stripes");
    stripes->SetPixel(0, 0, 255, 0, 0, 255);
    stripes->SetPixel(1, 0, 0, 0, 255, 255);
    // Repeating is what makes the second half start again with red. With coordinates held at the
    // edge, everything past 1 would stay blue and the third quarter would fail.
    stripes->wrap = Texture::Wrap::REPEAT;
    // Without blending between texels the stripes keep hard edges and pure colours, even though
    // two texels are spread over 100 pixels.
    stripes->filterLinear = false;
    SceneObject& strip = world->CreateObject("Strip", &canvas);
    strip.AddComponent<RectTransform>()->sizeDelta = Vec2(400.0f, 100.0f);
    RawImage* raw = strip.AddComponent<RawImage>();
    raw->texture = stripes;
    raw->SetUvRect(Vec4(0.0f, 0.0f, 2.0f, 1.0f));  // the texture twice across
    Render("ui-tiled.png");
    const Rect rect = strip.GetComponent<RectTransform>()->GetScreenRect();
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Each quarter is 50 pixels wide and is sampled in its middle, at 25, 75, 125 and 175
        // pixels, so a small shift at a stripe's edge does not matter. Even quarters fall on the
        // red texel and odd ones on the blue.
        const Pixel p = At(Vec2(rect.min.x + rect.Width() * (quarter + 0.5f) / 4.0f, rect.Center().y));
        if (quarter % 2 == 0)
            EXPECT_GT(p.r, 240) << "quarter " << quarter << ": " << p;
        else
            EXPECT_GT(p.b, 240) << "quarter " << quarter << ": " << p;
    }
}

}  // namespace
