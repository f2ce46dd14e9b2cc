/*
 * Builds the skins screen in two parts. The fixed frame, with its preview area, back button,
 * panel, price buttons, chest row and effects, is made at once; tabs, packs, pages and elements
 * are handed to the menu as four functions, so their containers are left empty here. SkinsMenu
 * takes the clicks that close the screen or turn pages, SkinsMenuPagesManager those of the buy and
 * ad buttons, and a tab or an element handles its own. Drawing follows the order of creation, so
 * the sequence of siblings matters as much as their layout.
 */
#include "src/ui/layouts/SkinsMenuLayout.h"

#include <string>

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
#include "engine/ui/UiParticleSystem.h"
#include "src/features/skins/SkinsMenu.h"
#include "src/features/skins/SkinsMenuPageElement.h"
#include "src/features/skins/SkinsMenuPagesManager.h"
#include "src/features/skins/SkinsMenuTabButton.h"
#include "src/features/skins/SkinsNotificationController.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

// Canvas units of the 576 x 1280 reference screen.
constexpr float BANNER_SPACE = 110.0f;  // kept free at the bottom for the banner ad
constexpr float PANEL_HEIGHT = 790.0f;
constexpr float GRID_WIDTH = 540.0f;
constexpr float GRID_HEIGHT = 510.0f;
constexpr float CELL = 170.0f;           // distance between the centres of two skins
// This leaves 14 units between neighbours (170 - 156), into which the worn outline reaches 6 from
// either side.
constexpr float ELEMENT_SIZE = 156.0f;
constexpr float SKIN_SIZE = 130.0f;      // the model's box inside an element
constexpr float GRID_TOP = -86.0f;       // from the panel's top
constexpr Color ELEMENT_COLOR{0.93f, 0.95f, 0.99f, 1.0f};
constexpr Color OWNED_GLOW{1.0f, 0.93f, 0.62f, 0.6f};
constexpr Color WORN_OUTLINE{0.30f, 0.80f, 0.38f, 1.0f};
constexpr Color LOCK_COLOR{0.42f, 0.46f, 0.56f, 0.9f};
constexpr Color NEW_RED{0.96f, 0.26f, 0.30f, 1.0f};
constexpr Color GEM_COLOR{0.38f, 0.86f, 1.00f, 1.0f};
constexpr Color DARK_MASK{0.0f, 0.0f, 0.0f, 0.18f};
constexpr Color EFFECT_COLOR{1.0f, 0.86f, 0.30f, 1.0f};

// Reuses a Button the object already has, so that it does not end up with two answering one tap,
// and adds one otherwise.
engine::Button& AddButton(engine::SceneObject& object) {
    engine::Button* button = object.GetComponent<engine::Button>();
    return button ? *button : *object.AddComponent<engine::Button>();
}

// An icon and a number side by side: "GemGroup" with "Icon" and "Text".
void GemGroup(engine::SceneObject& parent, const Layout& layout) {
    engine::SceneObject& group = UiKit::Node(parent, "GemGroup", layout);
    UiKit::IconLabel(group, "Icon", UiIcons::GEM, 34.0f, GEM_COLOR,
                     Layout::At(Anchor::LEFT, {8.0f, 0.0f}, {44.0f, 44.0f}).WithPivot(Anchor::LEFT));
    UiKit::Label(group, "Text", "0", 36.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Stretch(50.0f, 0.0f, 0.0f, 0.0f))
        .wrap = false;
}

// Makes one tab: a coloured base that takes the click, with an empty text to be filled in, and a
// badge on its corner. The click goes to the SkinsMenuTabButton on the tab itself, not to the base
// that carries the Button.
engine::SceneObject& BuildTab(engine::SceneObject& parent) {
    engine::SceneObject& tab = UiKit::Node(parent, "Tab", Layout::Centered({150.0f, 60.0f}));
    UiKit::Box base = UiKit::Panel(tab, "Base", Layout::Span({0.0f, 0.0f}, {1.0f, 1.0f}).WithPivot(Anchor::BOTTOM),
                                   UiColors::PURPLE, true, false, 2.0f);
    UiKit::Label(base.object, "Text", "", 26.0f, UiColors::TEXT_LIGHT).wrap = false;
    SkinsMenuTabButton& button = *tab.AddComponent<SkinsMenuTabButton>();
    UiKit::OnClick(AddButton(base.object), button, &SkinsMenuTabButton::OnClick);
    engine::SceneObject& badge = UiKit::Node(tab, "Notification", Layout::At(Anchor::TOP_RIGHT, {-4.0f, -4.0f}, {36.0f, 36.0f}));
    // The controller sits on the outer node, which is left active, and the face inside is what
    // gets switched off; on the face itself the controller would be inactive along with it.
    badge.AddComponent<SkinsNotificationController>();
    engine::SceneObject& face = UiKit::Disc(badge, "Badge", Layout::Stretch(), NEW_RED).GetSceneObject();
    UiKit::Label(face, "Text", "0", 22.0f, UiColors::WHITE).wrap = false;
    face.AddComponent<AnimatedUiElement>(false, AnimatedUiElement::Importance::HIGH);
    face.SetActive(false);
    return tab;
}

// Makes the scrolling window for one set of pages: the mask clips what lies outside, the scroller
// moves Content sideways and snaps to whole pages. Content starts empty, and pages are to be added
// to it and not to the pack, or they would not scroll.
engine::SceneObject& BuildPack(engine::SceneObject& parent) {
    engine::SceneObject& pack = UiKit::Node(parent, "Pack", Layout::Stretch());
    pack.AddComponent<engine::RectMask>();
    // Takes the drags anywhere on the pages, between the skins too.
    pack.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    engine::SceneObject& content = UiKit::Node(pack, "Content", Layout::Stretch());
    auto* scroller = pack.AddComponent<engine::ScrollRect>();
    scroller->content = engine::Handle<engine::RectTransform>(content.GetComponent<engine::RectTransform>());
    scroller->horizontal = true;
    scroller->pageSnap = true;
    return pack;
}

// Places a page by anchors measured in widths of the content: page 0 spans 0 to 1 and fills it,
// page 2 spans 2 to 3, so with a content of 540 units it begins 1080 to the right. Widening the
// content would stretch the pages with it.
engine::SceneObject& BuildPage(engine::SceneObject& content, int pageIndex) {
    const float i = static_cast<float>(pageIndex);
    return UiKit::Node(content, "Page", Layout::Span({i, 0.0f}, {i + 1.0f, 1.0f}));
}

// Makes one skin's cell. Slots count from the top left, row by row, three to a row: slot 0 gives
// column -1 and row 1, centre (-170, 170); slot 5 gives (170, 0); slot 8 gives (170, -170). Only 0
// to 8 fit, as slot 9 would land at y = -340, below the grid's lower edge at -255.
engine::SceneObject& BuildElement(engine::SceneObject& page, int slot) {
    const float column = static_cast<float>(slot % 3) - 1.0f;
    const float row = 1.0f - static_cast<float>(slot / 3);
    engine::SceneObject& element =
        UiKit::Node(page, "Element", Layout::Centered({ELEMENT_SIZE, ELEMENT_SIZE}, {column * CELL, row * CELL}));
    element.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);  // takes the taps
    element.AddComponent<engine::CanvasGroup>();
    element.AddComponent<AnimatedUiElement>(true);
    SkinsMenuPageElement& entry = *element.AddComponent<SkinsMenuPageElement>();
    UiKit::OnClick(AddButton(element), entry, &SkinsMenuPageElement::OnClick);

    // The worn skin's outline lies under the face.
    UiKit::Box selection = UiKit::Panel(element, "SelectionGlow", Layout::Inset(-6.0f), WORN_OUTLINE, true, false, 1.1f);
    // Outline, face and glow cover the element but give up raycasts, so that taps reach its own
    // transparent image and thus its Button.
    selection.image.raycastTarget = false;
    selection.object.AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
    UiKit::Box face = UiKit::Panel(element, "Face", Layout::Stretch(), ELEMENT_COLOR, true, false, 1.0f);
    face.image.raycastTarget = false;
    engine::Image& glow = UiKit::Disc(element, "Glow", Layout::Centered({SKIN_SIZE, SKIN_SIZE}), OWNED_GLOW);
    glow.raycastTarget = false;
    UiKit::Node(element, "Skin", Layout::Centered({SKIN_SIZE, SKIN_SIZE}));
    UiKit::Label(element, "None", "None", 28.0f, UiColors::TEXT_MUTED).GetSceneObject().SetActive(false);

    // As built, an element shows the locked state: the lock is on, while the check mark, the NEW
    // badge and the "None" text are off. Code that fills an element has to set each of them.
    engine::SceneObject& lock = UiKit::Node(element, "LockOverlay", Layout::Stretch());
    UiKit::IconLabel(lock, "Icon", UiIcons::LOCK, 44.0f, LOCK_COLOR, Layout::Centered({60.0f, 60.0f}));
    engine::SceneObject& check =
        UiKit::Disc(element, "CheckMark", Layout::At(Anchor::TOP_RIGHT, {-6.0f, -6.0f}, {40.0f, 40.0f}), UiColors::GREEN)
            .GetSceneObject();
    UiKit::IconLabel(check, "Icon", UiIcons::CHECK, 24.0f, UiColors::WHITE);
    check.SetActive(false);
    UiKit::Box mark = UiKit::Panel(element, "Notification", Layout::At(Anchor::TOP_LEFT, {4.0f, -4.0f}, {66.0f, 32.0f}),
                                   NEW_RED, true, false, 3.0f);
    mark.image.raycastTarget = false;
    UiKit::Label(mark.object, "Text", "NEW", 20.0f, UiColors::WHITE).wrap = false;
    mark.object.SetActive(false);
    return element;
}

}  // namespace

SkinsMenu& BuildSkinsMenu(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    world.BeginBatch();
    SkinsMenu& menu = UiKit::Element<SkinsMenu>(canvas, "SkinsMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    menu.templates.tabButton = BuildTab;
    menu.templates.pack = BuildPack;
    menu.templates.page = BuildPage;
    menu.templates.element = BuildElement;

    // Over the hole, which the camera frames while the menu is up: a tap there closes the menu.
    engine::SceneObject& preview = UiKit::Node(root, "PreviewArea", Layout::Stretch(0.0f, BANNER_SPACE + PANEL_HEIGHT, 0.0f, 0.0f));
    // Invisible but still hit by touches. The area starts 900 units up (110 + 790), just where the
    // panel ends, and as the top bar is made after it, the back button there gets its own taps.
    preview.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    UiKit::OnClick(AddButton(preview), menu, &SkinsMenu::OnBackButtonPressed);

    engine::SceneObject& top = UiKit::Node(root, "TopBar", Layout::TopBand(120.0f, 150.0f));
    top.AddComponent<SafeAreaUiElement>();
    UiKit::ButtonParts back = UiKit::Button(top, "BackButton", "", UiColors::Signature(),
                                            Layout::At(Anchor::LEFT, {24.0f, 0.0f}, {84.0f, 84.0f}).WithPivot(Anchor::LEFT),
                                            UiIcons::ARROW_LEFT);
    UiKit::OnClick(back.button, menu, &SkinsMenu::OnBackButtonPressed);

    // Starts 20 units below the end of the banner's space and is 20 taller, so its top stays at 90
    // + 810 = 900, the lower edge of the preview area. Change one 20 and the other has to follow.
    UiKit::Box panel = UiKit::Panel(root, "Panel",
                                    Layout::At(Anchor::BOTTOM, {0.0f, BANNER_SPACE - 20.0f}, {576.0f, PANEL_HEIGHT + 20.0f})
                                        .WithPivot(Anchor::BOTTOM));
    panel.object.AddComponent<AnimatedUiElement>();
    engine::SceneObject& tabs = UiKit::Node(panel.object, "Tabs", Layout::At(Anchor::TOP, {0.0f, 40.0f}, {560.0f, 70.0f}));
    engine::SceneObject& tabRow = UiKit::Node(tabs, "Buttons", Layout::Stretch());
    auto* row = tabRow.AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 12.0f;
    row->childAlignment = engine::HorizontalLayoutGroup::Alignment::CENTER;
    // The ribbon covers the same band at the panel's top as the tab row. Both are built active,
    // and the ribbon, being later, is drawn over the tabs, so it has to be hidden for them to
    // show.
    UiKit::Box ribbon = UiKit::Panel(panel.object, "NoTabDecoration", Layout::At(Anchor::TOP, {0.0f, 34.0f}, {330.0f, 76.0f}),
                                     UiColors::PURPLE, true, true, 2.0f);
    UiKit::Label(ribbon.object, "Title", "SKINS", 38.0f, UiColors::TEXT_LIGHT).wrap = false;

    UiKit::Node(panel.object, "Skins", Layout::At(Anchor::TOP, {0.0f, GRID_TOP}, {GRID_WIDTH, GRID_HEIGHT}));
    engine::SceneObject& indicator =
        UiKit::Node(panel.object, "PageIndicator", Layout::At(Anchor::TOP, {0.0f, GRID_TOP - GRID_HEIGHT - 8.0f}, {300.0f, 30.0f}));
    engine::SceneObject& circles = UiKit::Node(indicator, "Circles", Layout::Stretch());
    auto* circleRow = circles.AddComponent<engine::HorizontalLayoutGroup>();
    circleRow->spacing = 14.0f;
    circleRow->childAlignment = engine::HorizontalLayoutGroup::Alignment::CENTER;
    // The pages manager lives on the indicator but also takes the buy and ad clicks, so it has to
    // exist before those buttons are wired.
    SkinsMenuPagesManager& pages = *indicator.AddComponent<SkinsMenuPagesManager>();

    engine::SceneObject& buttons = UiKit::Node(panel.object, "Buttons", Layout::At(Anchor::BOTTOM, {0.0f, 40.0f}, {540.0f, 110.0f}));
    // The pair shares a row of 540: this button spans 20 to 320 and the ad button 330 to 520,
    // which leaves 10 between them.
    UiKit::ButtonParts buy = UiKit::Button(buttons, "BuyButton", "", UiColors::GREEN,
                                           Layout::At(Anchor::LEFT, {20.0f, 0.0f}, {300.0f, 104.0f}).WithPivot(Anchor::LEFT));
    buy.object.AddComponent<engine::CanvasGroup>();
    engine::SceneObject& mask = UiKit::Node(buy.object, "DarkMask", Layout::Stretch(0.0f, UiKit::BUTTON_LIP, 0.0f, 0.0f));
    UiKit::IconLabel(mask, "Random", 0xF074, 30.0f, UiColors::TEXT_LIGHT,
                     Layout::At(Anchor::LEFT, {22.0f, 0.0f}, {40.0f, 40.0f}).WithPivot(Anchor::LEFT));
    GemGroup(mask, Layout::Centered({170.0f, 60.0f}, {20.0f, 0.0f}));
    UiKit::OnClick(buy.button, pages, &SkinsMenuPagesManager::OnBuyButtonPressed);
    UiKit::ButtonParts ad = UiKit::Button(buttons, "AdButton", "", UiColors::ORANGE,
                                          Layout::At(Anchor::RIGHT, {-20.0f, 0.0f}, {190.0f, 104.0f}).WithPivot(Anchor::RIGHT));
    ad.object.AddComponent<engine::CanvasGroup>();
    UiKit::IconLabel(ad.object, "Film", UiIcons::FILM, 26.0f, UiColors::TEXT_LIGHT,
                     Layout::At(Anchor::LEFT, {16.0f, 4.0f}, {34.0f, 34.0f}).WithPivot(Anchor::LEFT));
    GemGroup(ad.object, Layout::Stretch(46.0f, UiKit::BUTTON_LIP, 8.0f, 0.0f));
    UiKit::OnClick(ad.button, pages, &SkinsMenuPagesManager::OnAdButtonPressed);

    // Takes exactly the place of the buy and ad buttons, so it starts hidden and the two groups
    // are alternatives.
    engine::SceneObject& chest = UiKit::Node(panel.object, "ChestGroup", Layout::At(Anchor::BOTTOM, {0.0f, 40.0f}, {540.0f, 110.0f}));
    UiKit::Label(chest, "Text", "Open chests to win these!", 28.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, 0.0f}, {540.0f, 40.0f}))
        .GetSceneObject()
        .AddComponent<AnimatedUiElement>();
    engine::SceneObject& keys = UiKit::Node(chest, "Keys", Layout::At(Anchor::BOTTOM, {0.0f, 0.0f}, {240.0f, 64.0f}));
    auto* keyRow = keys.AddComponent<engine::HorizontalLayoutGroup>();
    keyRow->spacing = 16.0f;
    keyRow->childAlignment = engine::HorizontalLayoutGroup::Alignment::CENTER;
    for (int i = 0; i < 3; ++i) {
        // Each key carries both of its looks on one spot, and both start active; whoever shows the
        // keys has to switch one of them off.
        engine::SceneObject& key = UiKit::Node(keys, "Key" + std::to_string(i + 1), Layout::Centered({60.0f, 60.0f}));
        key.AddComponent<AnimatedUiElement>();
        UiKit::IconLabel(key, "Active", UiIcons::KEY, 44.0f, UiColors::GOLD);
        UiKit::IconLabel(key, "Inactive", UiIcons::KEY, 44.0f, UiColors::GREY);
    }
    chest.SetActive(false);

    engine::SceneObject& navigation = UiKit::Node(panel.object, "PageNavigationButtons",
                                                  Layout::At(Anchor::TOP, {0.0f, GRID_TOP - GRID_HEIGHT * 0.5f}, {576.0f, 80.0f}));
    // Reaches from -4 to 40, and at rest the first column of skins begins at 288 - 170 - 78 = 40,
    // so the arrow meets the skins without covering them; the next button mirrors this.
    UiKit::ButtonParts previous = UiKit::Button(navigation, "PreviousButton", "", UiColors::Signature(),
                                                Layout::At(Anchor::LEFT, {-4.0f, 0.0f}, {44.0f, 76.0f}).WithPivot(Anchor::LEFT),
                                                0xF053, 26.0f);
    UiKit::OnClick(previous.button, menu, &SkinsMenu::OnPreviousPageButtonPressed);
    UiKit::ButtonParts next = UiKit::Button(navigation, "NextButton", "", UiColors::Signature(),
                                            Layout::At(Anchor::RIGHT, {4.0f, 0.0f}, {44.0f, 76.0f}).WithPivot(Anchor::RIGHT),
                                            0xF054, 26.0f);
    UiKit::OnClick(next.button, menu, &SkinsMenu::OnNextPageButtonPressed);

    // Made last in the panel, so the burst is drawn over the skins and the buttons.
    engine::SceneObject& effects = UiKit::Node(panel.object, "Effects", Layout::Stretch());
    engine::SceneObject& burst = UiKit::Node(effects, "BuyEffect", Layout::Stretch());
    auto* particles = burst.AddComponent<engine::UiParticleSystem>();
    particles->color = EFFECT_COLOR;
    particles->startSize = 16.0f;
    particles->lifetime = 0.9f;
    particles->shrinkOverLifetime = true;
    particles->SetSeed(17);
    world.EndBatch();
    return menu;
}

}  // namespace blockfall
