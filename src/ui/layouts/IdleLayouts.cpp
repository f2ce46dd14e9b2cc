/*
 * Builds the island's user interface under a given root: a camera, a canvas, the markers over the
 * island, the menu, the sliding decorations panel and the buy box. BuildIdleUi is the way in; it
 * makes the canvas first, because the other screens hang from it, then calls the private builders
 * in turn. The markers and the decoration cards are made as templates in the world, and their
 * owners receive a pointer to them. Each screen follows one pattern: create its component, nest
 * named nodes below its object, then bind button presses to the component's methods.
 */
#include "src/ui/layouts/IdleLayouts.h"

#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Sprite.h"
#include "src/features/idle/BottomPanel.h"
#include "src/features/idle/BuildIndicator.h"
#include "src/features/idle/BuyMessageBox.h"
#include "src/features/idle/IdleOverlays.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/InIdleMenu.h"
#include "src/features/idle/PrizeIndicator.h"
#include "src/features/idle/UnitModelView.h"
#include "src/features/idle/UnitPanel.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

constexpr int ISLAND_CANVAS_ORDER = 10;  // over the game's canvas, under the transition overlay
// Also the size the card template gives its root. The scroll area below must stay at least
// CARD_HEIGHT tall, or the mask would cut the cards.
constexpr float CARD_WIDTH = 150.0f;     // canvas units of a decoration's card
constexpr float CARD_HEIGHT = 210.0f;
constexpr float PANEL_HEIGHT = 370.0f;  // its bottom clears the banner strip when up
// Must stay below PANEL_HEIGHT: the resting offset is the difference of the two, and a larger peek
// would lift the panel's bottom off the screen's edge.
constexpr float PANEL_PEEK = 150.0f;    // canvas units of the resting panel left on screen, above the banner
constexpr engine::Color SKY_BLUE{0.25f, 0.56f, 0.93f, 1.0f};
constexpr engine::Color RING_BACK{0.18f, 0.22f, 0.3f, 0.85f};

// Binds a press on a plain object, such as a dimmed background, to a method of target. It takes
// the button already on the object when there is one and adds one otherwise, so a second button is
// never stacked on it.
template <class T>
void OnClickOf(engine::SceneObject& object, T& target, void (T::*handler)()) {
    auto* button = object.GetComponent<engine::Button>();
    if (!button) button = object.AddComponent<engine::Button>();
    UiKit::OnClick(*button, target, handler);
}

// Adds the "Bounds" node, 6 units in from each side of the item: a 130 by 100 item leaves 118 by
// 88 for the model. The node comes first only if the item has no children yet; otherwise the
// caller has to move it.
engine::SceneObject& Frame(engine::SceneObject& item) {
    // The first child of an "Item": the rectangle a model fits into.
    return UiKit::Node(item, "Bounds", Layout::Inset(6.0f));
}

// ---- markers over the island ---------------------------------------------------------------------------

const engine::Template& PrizeIndicatorTemplate(engine::World& world) {
    return world.CreateTemplate("PrizeIndicator", [](engine::SceneObject& root) {
        // Anchored to the canvas's bottom left corner, so a position given to a marker counts from
        // that corner and not from the middle of the screen.
        root.AddComponent<engine::RectTransform>()->Set(Anchor::BOTTOM_LEFT, {0.0f, 0.0f}, {88.0f, 88.0f});
        root.SetLayer(engine::Layers::NameToLayer("UI"));
        root.AddComponent<engine::CanvasGroup>();
        auto* indicator = root.AddComponent<PrizeIndicator>();
        UiKit::Disc(root, "Back", Layout::Stretch(), RING_BACK).raycastTarget = true;  // takes the taps
        // The ring comes from nested discs. The root is 88 across, the timer 80 and the face 64,
        // so the face hides the timer's middle and leaves a green band 8 units wide inside a dark
        // rim of 4.
        engine::Image& timer = UiKit::Disc(root, "Timer", Layout::Inset(4.0f), UiColors::GREEN);
        // A radial fill starting at the top turns the disc into a dial: an amount of 0.25 would
        // show a quarter of the ring. It starts at zero, so a new marker shows an empty ring.
        timer.type = engine::Image::Type::FILLED;
        timer.fillMethod = engine::Image::FillMethod::RADIAL_360;
        timer.fillOrigin = engine::Image::ORIGIN_TOP;
        timer.fillAmount = 0.0f;
        UiKit::Disc(root, "Face", Layout::Inset(12.0f), UiColors::WHITE);
        // Has the same inset as the white face, so the gold glow covers it exactly once this node
        // is switched on. The icon and the text are added later and stay on top of it.
        engine::SceneObject& ready = UiKit::Node(root, "Ready", Layout::Inset(12.0f));
        UiKit::Disc(ready, "Glow", Layout::Stretch(), UiColors::GOLD);
        ready.SetActive(false);
        UiKit::IconLabel(root, "Icon", UiIcons::GEM, 26.0f, UiColors::PURPLE,
                         Layout::At(Anchor::CENTER, {0.0f, 10.0f}, {50.0f, 34.0f}));
        UiKit::Label(root, "Text", "+0", 21.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                     Layout::At(Anchor::CENTER, {0.0f, -15.0f}, {80.0f, 26.0f}))
            .wrap = false;
        engine::Button& button = *root.AddComponent<engine::Button>();
        UiKit::OnClick(button, *indicator, &PrizeIndicator::OnPressed);
        // The time left, on a pill above the ring.
        UiKit::Box pill = UiKit::Panel(root, "Time", Layout::At(Anchor::TOP, {0.0f, 54.0f}, {190.0f, 52.0f}),
                                       UiColors::WHITE, true, true, 3.0f);
        // The pill is 190 wide over a disc of 88. Without this, its overhang would catch touches
        // meant for the island or for a neighbouring marker.
        pill.object.AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
        engine::SceneObject& clock =
            UiKit::Node(pill.object, "Clock", Layout::At(Anchor::LEFT, {30.0f, 0.0f}, {36.0f, 36.0f}));
        UiKit::Disc(clock, "Dial", Layout::Stretch(), SKY_BLUE);
        // The needle is a child of a small pivot node at the dial's centre, so turning "Hand"
        // swings it like a clock hand. It is 14 tall and raised by 6, so it reaches from 1 below
        // the centre to 13 above, within the dial's radius of 18.
        engine::SceneObject& hand = UiKit::Node(clock, "Hand", Layout::At(Anchor::CENTER, {0.0f, 0.0f}, {4.0f, 4.0f}));
        UiKit::Node(hand, "Needle", Layout::At(Anchor::CENTER, {0.0f, 6.0f}, {4.0f, 14.0f}))
            .AddComponent<engine::Image>()
            ->color = UiColors::WHITE;
        UiKit::Label(pill.object, "Text", "04:00:00", 24.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                     Layout::At(Anchor::RIGHT, {-70.0f, 0.0f}, {120.0f, 40.0f}))
            .wrap = false;
    });
}

const engine::Template& BuildIndicatorTemplate(engine::World& world) {
    return world.CreateTemplate("BuildIndicator", [](engine::SceneObject& root) {
        root.AddComponent<engine::RectTransform>()->Set(Anchor::BOTTOM_LEFT, {0.0f, 0.0f}, {96.0f, 96.0f});
        root.SetLayer(engine::Layers::NameToLayer("UI"));
        auto* group = root.AddComponent<engine::CanvasGroup>();
        // This marker has no button and only shows something, so touches go through it to whatever
        // lies below.
        group->blocksRaycasts = false;
        root.AddComponent<BuildIndicator>();
        UiKit::Disc(root, "Back", Layout::Stretch(), UiColors::ORANGE);
        // The icon sits in a node of its own, so the hammer can be moved or turned without taking
        // the orange disc along.
        engine::SceneObject& hammer =
            UiKit::Node(root, "Hammer", Layout::At(Anchor::CENTER, {0.0f, 0.0f}, {64.0f, 64.0f}));
        UiKit::IconLabel(hammer, "Icon", UiIcons::HAMMER, 44.0f, UiColors::WHITE, Layout::Stretch());
    });
}

// ---- the island's menu -----------------------------------------------------------------------------------

void BuildInIdleMenu(engine::SceneObject& canvas) {
    InIdleMenu& menu = UiKit::Element<InIdleMenu>(canvas, "InIdleMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    // With the pivot in the same corner as the anchor, the offset is the gap itself: the button's
    // top right corner lies 36 units in from both edges.
    UiKit::ButtonParts back =
        UiKit::Button(root, "BackButton", "", SKY_BLUE,
                      Layout::At(Anchor::TOP_RIGHT, {-36.0f, -36.0f}, {110.0f, 110.0f}).WithPivot(Anchor::TOP_RIGHT),
                      UiIcons::ARROW_LEFT, 44.0f);
    back.object.AddComponent<SafeAreaUiElement>();
    UiKit::OnClick(back.button, menu, &InIdleMenu::OnBackButtonPressed);
    UiKit::Box title = UiKit::Panel(root, "Title", Layout::At(Anchor::TOP, {0.0f, -170.0f}, {300.0f, 72.0f}),
                                    UiColors::WHITE, true, true, 3.0f);
    title.object.AddComponent<SafeAreaUiElement>();
    UiKit::Label(title.object, "Text", "My Island", 34.0f, UiColors::TEXT_DARK).wrap = false;
    engine::CanvasGroup* titleGroup = title.object.AddComponent<engine::CanvasGroup>();
    // The title is only a caption, so a drag that begins on it is not held back from the island.
    titleGroup->blocksRaycasts = false;
}

// ---- decorations --------------------------------------------------------------------------------------------

const engine::Template& UnitPanelTemplate(engine::World& world) {
    // One decoration's card: the model on top, the name under it, and at the bottom either the
    // build button or the "OWNED" plate.
    return world.CreateTemplate("UnitPanel", [](engine::SceneObject& root) {
        root.AddComponent<engine::RectTransform>()->Set(Anchor::LEFT, {0.0f, 0.0f}, {CARD_WIDTH, CARD_HEIGHT});
        root.SetLayer(engine::Layers::NameToLayer("UI"));
        auto* panel = root.AddComponent<UnitPanel>();
        UiKit::Box card = UiKit::Panel(root, "Card", Layout::Stretch(), UiColors::PANEL_INSET, true, false, 1.2f);
        (void)card;
        engine::SceneObject& item = UiKit::Node(root, "Item", Layout::At(Anchor::TOP, {0.0f, -8.0f}, {130.0f, 100.0f}));
        // The bounds are made before the unit while the item is still empty, which makes them its
        // first child with no reordering.
        engine::SceneObject& frame = Frame(item);
        engine::SceneObject& unit = UiKit::Node(item, "Unit", Layout::Stretch());
        auto* view = unit.AddComponent<UnitModelView>();
        view->frame = engine::Handle<engine::SceneObject>(&frame);
        view->eulerAngles = {-5.0f, -60.0f, 10.0f};
        UiKit::Label(root, "Name", "", 20.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                     Layout::At(Anchor::BOTTOM, {0.0f, 74.0f}, {140.0f, 36.0f}));
        UiKit::ButtonParts build =
            UiKit::Button(root, "BuildButton", "FREE", UiColors::GREEN,
                          Layout::At(Anchor::BOTTOM, {0.0f, 12.0f}, {132.0f, 58.0f}), UiIcons::FILM, 22.0f);
        UiKit::OnClick(build.button, *panel, &UnitPanel::SetToNextLevel);
        // Takes the same place and size as the build button, so the two should not be active
        // together. It is a plain panel with no press handler, and starts hidden, so a new card
        // offers the build button.
        UiKit::Box owned = UiKit::Panel(root, "OwnedButton", Layout::At(Anchor::BOTTOM, {0.0f, 12.0f}, {132.0f, 58.0f}),
                                        UiColors::GREY, true, false, 2.4f);
        UiKit::IconLabel(owned.object, "Icon", UiIcons::CHECK, 20.0f, UiColors::WHITE,
                         Layout::At(Anchor::LEFT, {10.0f, 0.0f}, {26.0f, 26.0f}).WithPivot(Anchor::LEFT));
        // Shifted right by 13, half of the icon's 26 units, to balance the text against the check
        // mark on the left.
        UiKit::Label(owned.object, "Text", "OWNED", 20.0f, UiColors::WHITE, engine::TextAnchor::MIDDLE_CENTER,
                     Layout::At(Anchor::CENTER, {13.0f, 0.0f}, {96.0f, 40.0f}))
            .wrap = false;
        owned.object.SetActive(false);
    });
}

void BuildBottomPanel(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    BottomPanel& panel = UiKit::Element<BottomPanel>(canvas, "BottomPanel");
    // Only the address is kept, so the template has to stay alive in the world for as long as the
    // panel may create cards from it.
    panel.unitPanelTemplate = &UnitPanelTemplate(world);
    engine::SceneObject& root = panel.GetSceneObject();
    // The panel's own layer of touches is only the panel: the island stays draggable around it.
    UiKit::Box background = UiKit::Dim(root, "Background");
    // The group sits on the background alone. The body is its sibling, so fading the dimmer or
    // switching off its touches leaves the panel itself unaffected.
    background.object.AddComponent<engine::CanvasGroup>();
    OnClickOf(background.object, panel, &BottomPanel::OnBackgroundPress);

    // The body starts in its resting position. Its bottom edge is at 150 - 370 = -220, so 220
    // units lie below the screen's edge and the top 150 remain visible.
    UiKit::Box body = UiKit::Panel(
        root, "Panel",
        Layout::At(Anchor::BOTTOM, {0.0f, PANEL_PEEK - PANEL_HEIGHT}, {560.0f, PANEL_HEIGHT}).WithPivot(Anchor::BOTTOM),
        UiColors::WHITE, true, true);
    // Overlaps the body's top edge, which keeps it visible and within reach while the panel rests
    // low.
    UiKit::ButtonParts tab =
        UiKit::Button(body.object, "DecorButton", "DECOR", UiColors::GREEN,
                      Layout::At(Anchor::TOP, {0.0f, 36.0f}, {230.0f, 84.0f}), UiIcons::PAINT_BRUSH, 28.0f);
    UiKit::OnClick(tab.button, panel, &BottomPanel::OnDecorButtonPressed);
    UiKit::Label(body.object, "Title", "Decorations", 30.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -72.0f}, {400.0f, 44.0f}))
        .wrap = false;
    UiKit::Label(body.object, "Hint", "Watch a short video to unlock one", 20.0f, UiColors::TEXT_MUTED,
                 engine::TextAnchor::MIDDLE_CENTER, Layout::At(Anchor::TOP, {0.0f, -110.0f}, {480.0f, 30.0f}))
        .wrap = false;
    // The insets of 18 and 136 leave 370 - 18 - 136 = 216 units of height, just enough for cards
    // of 210 below the title and the hint. Taller cards need a taller panel or smaller insets.
    engine::SceneObject& panels = UiKit::Node(body.object, "UnitPanels", Layout::Stretch(0.0f, 18.0f, 0.0f, 136.0f));
    engine::SceneObject& viewport = UiKit::Node(panels, "Viewport", Layout::Stretch());
    // Clips the cards to the viewport, so those scrolled out at the sides do not show beyond the
    // panel.
    viewport.AddComponent<engine::RectMask>();
    engine::SceneObject& content =
        UiKit::Node(viewport, "Content", Layout::Span({0.0f, 0.0f}, {0.0f, 1.0f}).WithPivot({0.0f, 0.5f}));
    // Both horizontal anchors are on the left edge, so 560 is the real width, while the zero
    // height means as tall as the viewport. The pivot on the left keeps the first card in place
    // when the width changes.
    content.GetComponent<engine::RectTransform>()->sizeDelta = {560.0f, 0.0f};
    auto* row = content.AddComponent<engine::HorizontalLayoutGroup>();
    // Spacing and margins are read from the panel's own fields, so the row and the panel work with
    // the same numbers. They are copied once here; changing the fields later does not move the
    // row.
    row->spacing = panel.spacing;
    row->padding = {panel.sideMargin, panel.sideMargin, 0.0f, 0.0f};
    row->childAlignment = engine::HorizontalLayoutGroup::Alignment::LEFT;
    auto* scroll = panels.AddComponent<engine::ScrollRect>();
    scroll->content = engine::Handle<engine::RectTransform>(content.GetComponent<engine::RectTransform>());
    scroll->horizontal = true;
}

// ---- the buy box ---------------------------------------------------------------------------------------------

void BuildBuyMessageBox(engine::SceneObject& canvas) {
    BuyMessageBox& box = UiKit::Element<BuyMessageBox>(canvas, "BuyMessageBox");
    engine::SceneObject& root = box.GetSceneObject();
    UiKit::Box background = UiKit::Dim(root, "Background");
    // The dimmer fills the space behind the box, so a press beside the box arrives here.
    OnClickOf(background.object, box, &BuyMessageBox::OnBackgroundPressed);
    UiKit::Box panel = UiKit::Panel(root, "Box", Layout::Centered({480.0f, 640.0f}), UiColors::WHITE);
    panel.object.AddComponent<AnimatedUiElement>();
    // A press on the box itself is not a press beside it.
    panel.object.AddComponent<engine::Button>();
    UiKit::Box bar = UiKit::Panel(panel.object, "TopBar", Layout::At(Anchor::TOP, {0.0f, -26.0f}, {420.0f, 84.0f}),
                                  SKY_BLUE, true, false, 2.0f);
    UiKit::Label(bar.object, "Title", "", 34.0f, UiColors::TEXT_LIGHT).wrap = false;
    UiKit::ButtonParts close =
        UiKit::Button(panel.object, "CloseButton", "", UiColors::RED,
                      Layout::At(Anchor::TOP_RIGHT, {20.0f, 20.0f}, {76.0f, 76.0f}), UiIcons::XMARK, 32.0f);
    UiKit::OnClick(close.button, box, &BuyMessageBox::OnCloseClicked);
    UiKit::Box item = UiKit::Panel(panel.object, "Item", Layout::At(Anchor::TOP, {0.0f, -130.0f}, {400.0f, 300.0f}),
                                   engine::Color(0.86f, 0.93f, 0.99f, 1.0f), true, false, 0.6f);
    engine::SceneObject& frame = Frame(item.object);
    // The item is a panel here and may already have children of its own, so the bounds are moved
    // to the front explicitly to be the first child, as on the cards.
    frame.SetSiblingIndex(0);
    engine::SceneObject& unit = UiKit::Node(item.object, "Unit", Layout::Stretch());
    auto* view = unit.AddComponent<UnitModelView>();
    view->frame = engine::Handle<engine::SceneObject>(&frame);
    view->eulerAngles = {20.0f, -120.0f, 0.0f};
    UiKit::Label(panel.object, "Prize", "", 26.0f, UiColors::TEXT_MUTED, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::BOTTOM, {0.0f, 150.0f}, {420.0f, 40.0f}))
        .wrap = false;
    UiKit::ButtonParts buy =
        UiKit::Button(panel.object, "BuyButton", "0", UiColors::GREEN,
                      Layout::At(Anchor::BOTTOM, {0.0f, 36.0f}, {300.0f, 100.0f}), UiIcons::GEM, 40.0f);
    // Lets the button's face, icon and price be faded or blocked together.
    buy.object.AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(buy.button, box, &BuyMessageBox::OnBuyButtonPressed);
}

}  // namespace

// Creates the whole island interface below idleRoot and returns its "UI" object. The order of the
// calls is also the drawing order of the canvas's children: markers lowest, then the menu and the
// decorations panel, and the buy box last, so its dimmer covers everything else.
engine::SceneObject& BuildIdleUi(engine::SceneObject& idleRoot) {
    engine::World& world = idleRoot.GetWorld();
    engine::SceneObject& ui = world.CreateObject("UI", &idleRoot);
    ui.GetTransform().SetPosition(engine::Vec3(0.0f));
    ui.AddComponent<IdleUiManager>();
    engine::SceneObject& uiCamera = world.CreateObject("UICamera", &ui);
    auto* camera = uiCamera.AddComponent<engine::Camera>();
    // Clearing here would wipe out what the cameras of lower depth have already drawn in the
    // frame.
    camera->clearFlags = engine::Camera::ClearFlags::NOTHING;
    camera->cullingMask = 0;  // the canvas draws itself; this camera only orders the island's views
    camera->depth = 2.1f;

    engine::SceneObject& canvas = UiKit::RootCanvas(world, "Canvas", ISLAND_CANVAS_ORDER, &ui);
    PrizeIndicatorsOverlay& prizes = UiKit::Element<PrizeIndicatorsOverlay>(canvas, "PrizeIndicatorsOverlay");
    // Each overlay gets its template right after it is created, and holds it by address, as the
    // decorations panel does.
    prizes.prizeIndicatorTemplate = &PrizeIndicatorTemplate(world);
    BuildIndicatorsOverlay& builds = UiKit::Element<BuildIndicatorsOverlay>(canvas, "BuildIndicatorsOverlay");
    builds.buildIndicatorTemplate = &BuildIndicatorTemplate(world);
    BuildInIdleMenu(canvas);
    BuildBottomPanel(canvas);
    BuildBuyMessageBox(canvas);
    return ui;
}

}  // namespace blockfall
