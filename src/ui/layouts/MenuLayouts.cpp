/*
 * Builds the game's UI tree in code: a canvas, then the menus, hints, dialogs and full-screen
 * effects that hang under it. BuildGameUiRoot makes the canvas, and the other public builders take
 * a canvas as parent, lay out their children with UiKit, connect button clicks to component
 * methods and return the component that runs the result. Children made later are drawn over
 * earlier ones and get touches first, so the order of the calls is part of the layout. Bottom bar
 * buttons are not placed here; BuildStartMenu hands StartMenu one template per button type
 * instead. Looks and texts that vary come from CommonUi::Config() and the signature colour, which
 * are read while building.
 */
#include "src/features/idle/IdleButtonController.h"
#include "src/ui/layouts/MenuLayouts.h"

#include "engine/ui/UiParticleSystem.h"
#include "src/ui/effects/ConfettiBurst.h"

#include <string>

#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "src/ui/effects/ConfettiBurst.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Flash.h"
#include "src/ui/framework/LightEffect.h"
#include "src/ui/framework/RotatingUiElement.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/ToggleButton.h"
#include "src/ui/framework/UiKit.h"
#include "src/ui/framework/WaitOverlay.h"
#include "src/ui/menus/AdBar.h"
#include "src/ui/menus/BonusLevelGroup.h"
#include "src/ui/menus/InGameMenu.h"
#include "src/ui/menus/SkipLevelButton.h"
#include "src/ui/menus/SignInButton.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/menus/StartMenuBottomButton.h"
#include "src/ui/menus/StartOverlay.h"
#include "src/ui/menus/RedBlockHint.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "src/ui/settings/MessageBox.h"
#include "src/ui/settings/RateOffer.h"
#include "src/ui/settings/SettingsMenu.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

// Canvas units of the 576 x 1280 reference screen.
constexpr float BANNER_SPACE = 110.0f;         // kept free at the bottom for the banner ad
constexpr float TOP_MARGIN = 28.0f;            // between the screen's top edge and the first row
constexpr float SIDE_MARGIN = 24.0f;
constexpr float ROUND_BUTTON = 84.0f;          // settings, share, social, restart
constexpr float SIGN_IN_WIDTH = 150.0f;         // the start menu's sign-in button
constexpr float SIGN_IN_HEIGHT = 64.0f;
// At 132 units high the button leaves 18 units of the 150-unit bar free.
constexpr Vec2 BOTTOM_BUTTON_SIZE{124.0f, 132.0f};
constexpr float BOTTOM_BAR_HEIGHT = 150.0f;
constexpr float BOTTOM_BUTTON_ROUNDNESS = 1.6f;
constexpr float MODAL_WIDTH = 520.0f;
constexpr uint32_t ICON_HAND = 0xF25A;         // hand pointing up
constexpr uint32_t ICON_SPINNER = 0xF1CE;      // open circle
constexpr float HINT_FONT_SIZE = 28.0f;
// Comes to 146 units from the bottom, which is inside the strip from 110 to 260 that the button
// bar uses. The pill and the bar therefore must not be shown together.
constexpr float HINT_Y = BANNER_SPACE + 36.0f;  // bottom of the hint's pill, below the hole's starting place
constexpr Vec2 LOCKED_MESSAGE_SIZE{330.0f, 60.0f};
constexpr float LOCKED_MESSAGE_FONT_SIZE = 24.0f;
// The card hangs down from this line by its height of 96, so it covers -610 to -706 and leaves a
// gap of 15 units under the panel that ends at -595.
constexpr float RED_HINT_Y = -610.0f;  // below the start menu's top buttons and the cross-promotion panel (-335 to -595)
constexpr Vec2 RED_HINT_SIZE{480.0f, 96.0f};
constexpr float RED_HINT_FONT_SIZE = 30.0f;
constexpr float RED_HINT_BLOCK_SIZE = 44.0f;  // canvas units along an edge of the shown block
constexpr float RED_HINT_BLOCK_TILT = -28.0f; // degrees about x
constexpr Color RED_HINT_BLOCK_COLOR{0.92f, 0.16f, 0.18f, 1.0f};  // until a red block of the level lends its material
constexpr Color HINT_BACKGROUND{0.10f, 0.12f, 0.26f, 0.62f};
constexpr Color SHINE{1.0f, 1.0f, 1.0f, 0.22f};
constexpr Color BADGE_RED{0.96f, 0.26f, 0.30f, 1.0f};
constexpr Color STAR_OFF{0.82f, 0.85f, 0.90f, 1.0f};
constexpr Color FLASH_WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color AD_BAR_COLOR{0.97f, 0.97f, 0.99f, 1.0f};

// Gives back the Button the object already has, or adds one if there is none. Callers can thus
// attach a click to a UiKit element without knowing whether UiKit made it clickable, and no second
// Button ends up on it.
engine::Button& AddButton(engine::SceneObject& object) {
    engine::Button* button = object.GetComponent<engine::Button>();
    return button ? *button : *object.AddComponent<engine::Button>();
}

// A round icon button in the signature colour.
UiKit::ButtonParts RoundButton(engine::SceneObject& parent, std::string name, uint32_t icon, Color color,
                               const Layout& layout) {
    return UiKit::Button(parent, std::move(name), "", color, layout, icon);
}

// A modal's title ribbon across the top of its panel.
void Header(engine::SceneObject& panel, std::string title) {
    // The positive y offset lifts the ribbon so that it sticks out over the panel's top edge.
    // Content placed from the panel's top has to start low enough to clear its lower part.
    UiKit::Box header = UiKit::Panel(panel, "Header", Layout::At(Anchor::TOP, {0.0f, 36.0f}, {360.0f, 84.0f}),
                                     UiColors::Signature(), true, true, 2.0f);
    UiKit::Label(header.object, "Title", std::move(title), 38.0f, UiColors::TEXT_LIGHT).wrap = false;
}

// Makes only the look; the caller connects the click. The button is centred 8 units left of and 8
// above the panel's top right corner, so with its size of 72 it reaches 28 units past the right
// edge and 44 above the top.
UiKit::ButtonParts CloseButton(engine::SceneObject& panel) {
    return RoundButton(panel, "CloseButton", UiIcons::XMARK, UiColors::RED,
                       Layout::At(Anchor::TOP_RIGHT, {-8.0f, 8.0f}, {72.0f, 72.0f}).WithPivot(Anchor::CENTER));
}

// ---- bottom bar buttons -------------------------------------------------------------------------

void BuildBottomButton(engine::SceneObject& root, const CommonUiConfig::ButtonLook& look) {
    // The template hands over a bare object, so the rectangle and its size are set by hand here
    // rather than through a Layout. The children below are added from back to front: shadow,
    // outline, base, shine, icon and label, then the locked look, then the badge.
    engine::RectTransform& rect = *root.AddComponent<engine::RectTransform>();
    rect.sizeDelta = BOTTOM_BUTTON_SIZE;
    root.AddComponent<engine::CanvasGroup>();
    root.AddComponent<engine::Button>();
    root.AddComponent<engine::PointerEvents>();  // hears taps while locked, when the Button takes none
    root.AddComponent<AnimatedUiElement>(true);
    root.AddComponent<StartMenuBottomButton>();

    // Negative insets make the shadow larger than the button: 14 units at the left and right, 20
    // below and 8 above, so it appears to fall downwards.
    engine::SceneObject& shadow = UiKit::Node(root, "Shadow", Layout::Stretch(-14.0f, -20.0f, -14.0f, -8.0f));
    engine::Image& shadowImage = *shadow.AddComponent<engine::Image>();
    shadowImage.sprite = engine::Sprite::SoftShadow();
    shadowImage.type = engine::Image::Type::SLICED;
    shadowImage.color = UiColors::SHADOW;
    shadowImage.raycastTarget = false;

    const Color signature = UiColors::Signature();
    // Reaches 5 units past the button on every side. The base is drawn over it next, which leaves
    // just a lighter rim in view.
    UiKit::Panel(root, "Outline", Layout::Inset(-5.0f), UiColors::Lighter(signature, 0.35f), true, false,
                 BOTTOM_BUTTON_ROUNDNESS);
    UiKit::Panel(root, "Base", Layout::Stretch(), signature, true, false, BOTTOM_BUTTON_ROUNDNESS);
    // Lies over the top 45 percent of the button, 12 units narrower than it and 4 shorter than
    // that share: of 132 units the share is 59.4, so the shine is 55.4 high. It is decoration and
    // takes no touches.
    UiKit::Box shine = UiKit::Panel(root, "Shine", Layout::Span({0.0f, 0.55f}, {1.0f, 1.0f}, {0.0f, -4.0f}, {-12.0f, -4.0f}),
                                    SHINE, true, false, BOTTOM_BUTTON_ROUNDNESS);
    shine.image.raycastTarget = false;
    UiKit::IconLabel(root, "Icon", look.icon, 56.0f, UiColors::TEXT_LIGHT,
                     Layout::At(Anchor::CENTER, {0.0f, 18.0f}, {100.0f, 70.0f}));
    engine::Text& label = UiKit::Label(root, "Text", look.label, 22.0f, UiColors::TEXT_LIGHT,
                                       engine::TextAnchor::MIDDLE_CENTER,
                                       Layout::At(Anchor::BOTTOM, {0.0f, 14.0f}, {BOTTOM_BUTTON_SIZE.x, 30.0f}));
    label.wrap = false;

    // The locked look is a second set of base, icon and text, all switched off at first. It comes
    // after the normal set, so it is drawn over it once switched on, and its icon and text use the
    // same places as the normal ones.
    UiKit::Panel(root, "LockedBase", Layout::Stretch(), UiColors::GREY, true, false, BOTTOM_BUTTON_ROUNDNESS)
        .object.SetActive(false);
    UiKit::IconLabel(root, "LockIcon", UiIcons::LOCK, 50.0f, UiColors::WHITE,
                     Layout::At(Anchor::CENTER, {0.0f, 18.0f}, {100.0f, 70.0f}))
        .GetSceneObject()
        .SetActive(false);
    engine::Text& lockText = UiKit::Label(root, "LockText", "Level", 22.0f, UiColors::WHITE,
                                          engine::TextAnchor::MIDDLE_CENTER,
                                          Layout::At(Anchor::BOTTOM, {0.0f, 14.0f}, {BOTTOM_BUTTON_SIZE.x, 30.0f}));
    lockText.wrap = false;
    lockText.GetSceneObject().SetActive(false);

    // The holder stays active while the badge inside it starts switched off. It is centred 6 units
    // in from the corner and is 44 wide, so the badge stands out 16 units past the button's edges.
    // Being the last child, it is drawn over the locked look too.
    engine::SceneObject& badges =
        UiKit::Node(root, "Notifications", Layout::At(Anchor::TOP_RIGHT, {-6.0f, -6.0f}, {44.0f, 44.0f}).WithPivot(Anchor::CENTER));
    engine::SceneObject& badge = UiKit::Disc(badges, "Badge", Layout::Stretch(), BADGE_RED).GetSceneObject();
    UiKit::Label(badge, "Text", "!", 28.0f, UiColors::WHITE).wrap = false;
    badge.AddComponent<AnimatedUiElement>(false, AnimatedUiElement::Importance::HIGH);
    badge.SetActive(false);
}

// Pairs the shared button look with the parts that belong to one type. The look and the type are
// captured by value, so the builder function does not depend on this call's local variables,
// whenever the world runs it.
const engine::Template& BottomButtonTemplate(engine::World& world, StartMenu::BottomButton type) {
    const CommonUiConfig::ButtonLook look = CommonUi::Config().LookOf(type);
    const std::string name = std::string(CommonUiConfig::ButtonName(type)) + "Button";
    return world.CreateTemplate(name, [look, type](engine::SceneObject& root) {
        BuildBottomButton(root, look);
        // The island's button alone needs further components. They are added after
        // BuildBottomButton, when the button's children, such as the badge, are already in place.
        if (type == StartMenu::BottomButton::IDLE) {
            root.AddComponent<IdleButtonController>();
            root.AddComponent<IdleNotificationController>();
        }
    });
}

}  // namespace

// ---- root -----------------------------------------------------------------------------------------

engine::SceneObject& BuildGameUiRoot(engine::Scene& scene) {
    // CommonUi and UiManager sit on the parent object, and the canvas becomes its child. The
    // canvas is what is returned, because it is the parent that the builders below expect.
    engine::World& world = scene.GetWorld();
    engine::SceneObject& root = world.CreateObjectIn(scene, "UiManager");
    root.AddComponent<CommonUi>();
    root.AddComponent<UiManager>();
    return UiKit::RootCanvas(world, "Canvas", 0, &root);
}

// ---- level badges and menus -------------------------------------------------------------------------

BonusLevelGroup& BuildBonusLevelGroup(engine::SceneObject& canvas) {
    // The animation and the safe-area handling go on the badge and not on the group's root, so the
    // root stays put while the badge moves. The star centres lie 48 units in from the ends of the
    // 400-unit badge, at 152 to either side of its middle, with the text between them.
    BonusLevelGroup& group = UiKit::Element<BonusLevelGroup>(canvas, "BonusLevelGroup");
    engine::SceneObject& root = group.GetSceneObject();
    UiKit::Box badge = UiKit::Panel(root, "Badge", Layout::At(Anchor::TOP, {0.0f, -330.0f}, {400.0f, 104.0f}),
                                    UiColors::PURPLE, true, true, 3.0f);
    badge.object.AddComponent<AnimatedUiElement>();
    badge.object.AddComponent<SafeAreaUiElement>();
    UiKit::IconLabel(badge.object, "StarLeft", UiIcons::STAR, 40.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {48.0f, 0.0f}, {56.0f, 56.0f}).WithPivot(Anchor::CENTER));
    UiKit::IconLabel(badge.object, "StarRight", UiIcons::STAR, 40.0f, UiColors::GOLD,
                     Layout::At(Anchor::RIGHT, {-48.0f, 0.0f}, {56.0f, 56.0f}).WithPivot(Anchor::CENTER));
    UiKit::Label(badge.object, "Text", "BONUS LEVEL", 44.0f, UiColors::TEXT_LIGHT).wrap = false;
    return group;
}

// Places restart at the left and skip at the right at the same height as the start menu's top row.
// Each pivot is the corner the button is anchored to, so the offsets are the plain distances from
// that corner.
InGameMenu& BuildInGameMenu(engine::SceneObject& canvas) {
    InGameMenu& menu = UiKit::Element<InGameMenu>(canvas, "InGameMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    // Below the progress bar and score, clear of the level's centre.
    UiKit::ButtonParts restart =
        RoundButton(root, "RestartButton", UiIcons::ROTATE_RIGHT, UiColors::Signature(),
                    Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN, -250.0f}, {ROUND_BUTTON, ROUND_BUTTON}).WithPivot(Anchor::TOP_LEFT));
    restart.object.AddComponent<SafeAreaUiElement>();
    UiKit::OnClick(restart.button, menu, &InGameMenu::OnRestartPressed);

    UiKit::ButtonParts skip =
        UiKit::Button(root, "SkipButton", "SKIP", UiColors::GREEN,
                      Layout::At(Anchor::TOP_RIGHT, {-SIDE_MARGIN, -250.0f}, {176.0f, ROUND_BUTTON}).WithPivot(Anchor::TOP_RIGHT),
                      UiIcons::FILM, 30.0f);
    skip.object.AddComponent<engine::CanvasGroup>();
    skip.object.AddComponent<SafeAreaUiElement>();
    // Skip has a component of its own on the button's object, and the click goes there; the
    // restart click goes to the menu. Changes to skipping therefore belong in SkipLevelButton and
    // not in InGameMenu.
    SkipLevelButton& skipButton = *skip.object.AddComponent<SkipLevelButton>();
    UiKit::OnClick(skip.button, skipButton, &SkipLevelButton::OnPressed);
    return menu;
}

// Builds the touch catcher, the top buttons, the drag hint, the bar for the bottom buttons and the
// locked message, in that drawing order, and last fills in the templates for the bottom buttons.
// The bar leaves here holding just its two end markers.
StartMenu& BuildStartMenu(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    StartMenu& menu = UiKit::Element<StartMenu>(canvas, "StartMenu");
    engine::SceneObject& root = menu.GetSceneObject();

    // First, so that every button is drawn over it and takes its touches before it does.
    engine::SceneObject& overlay = UiKit::Node(root, "StartOverlay", Layout::Stretch());
    engine::Image& catcher = *overlay.AddComponent<engine::Image>();
    // With an alpha of 0 the image cannot be seen but still gives the overlay an area that touches
    // can hit. Removing it as invisible would leave the overlay nothing to be touched on.
    catcher.color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    overlay.AddComponent<StartOverlay>();
    overlay.SetActive(false);

    // Shared by the whole top row, so moving this value moves the row together. The social button
    // hangs one row lower at -250 - 84 - 20 = -354, under the share button with a gap of 20.
    const float top = -250.0f;
    UiKit::ButtonParts settings =
        RoundButton(root, "SettingsButton", UiIcons::GEAR, UiColors::Signature(),
                    Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN, top}, {ROUND_BUTTON, ROUND_BUTTON}).WithPivot(Anchor::TOP_LEFT));
    UiKit::OnClick(settings.button, menu, &StartMenu::OnSettingsPressed);
    UiKit::ButtonParts share = RoundButton(
        root, "ShareButton", UiIcons::SHARE, UiColors::ORANGE,
        Layout::At(Anchor::TOP_RIGHT, {-SIDE_MARGIN, top}, {ROUND_BUTTON, ROUND_BUTTON}).WithPivot(Anchor::TOP_RIGHT));
    UiKit::OnClick(share.button, menu, &StartMenu::OnSharePressed);
    UiKit::ButtonParts social = RoundButton(root, "SocialButton", UiIcons::INSTAGRAM, UiColors::PURPLE,
                                            Layout::At(Anchor::TOP_RIGHT, {-SIDE_MARGIN, top - ROUND_BUTTON - 20.0f},
                                                       {ROUND_BUTTON, ROUND_BUTTON})
                                                .WithPivot(Anchor::TOP_RIGHT));
    UiKit::OnClick(social.button, menu, &StartMenu::OnSocialPressed);
    // Signing in to the games service, beside the settings button; a spinner stands in for its
    // text while a sign-in or the cloud copy's download is under way.
    UiKit::ButtonParts signIn = UiKit::Button(
        root, "SignInButton", "Sign in", UiColors::Signature(),
        Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN + ROUND_BUTTON + 16.0f, top - (ROUND_BUTTON - SIGN_IN_HEIGHT) / 2.0f},
                   {SIGN_IN_WIDTH, SIGN_IN_HEIGHT})
            .WithPivot(Anchor::TOP_LEFT));
    // The label and the spinner's holder get separate canvas groups, so one can be faded without
    // the other. The button itself starts at x 24 + 84 + 16 = 124 and y -250 - 10 = -260, which
    // centres its 64 units of height on the 84-unit row.
    signIn.label.GetSceneObject().AddComponent<engine::CanvasGroup>();
    // Relies on UiKit::Button naming a child "Base". The result is used without a null test, so a
    // change of that name in UiKit must be made here as well.
    engine::SceneObject& base = *signIn.object.Find("Base");
    engine::SceneObject& wait = UiKit::Node(base, "Wait", Layout::Stretch());
    wait.AddComponent<engine::CanvasGroup>();
    UiKit::IconLabel(wait, "Spinner", UiIcons::SPINNER, SIGN_IN_HEIGHT * 0.45f, UiColors::TEXT_LIGHT)
        .GetSceneObject()
        .AddComponent<RotatingUiElement>()
        ->period = 1.0f;
    SignInButton& signInButton = *signIn.object.AddComponent<SignInButton>();
    // The click goes to the button's own component and not to the start menu, unlike the settings,
    // share and social buttons above.
    UiKit::OnClick(signIn.button, signInButton, &SignInButton::OnPressed);
    // The top row keeps below the HUD, which keeps below the cut-outs.
    for (UiKit::ButtonParts* top : {&settings, &share, &social, &signIn}) top->object.AddComponent<SafeAreaUiElement>();

    // Between the hole's starting place and the banner, where the bottom bar comes once the player
    // is past the first levels (the start menu shows the hint only while the bar stays away): the
    // ground there is free of blocks in every level. On a dark pill so it reads over the light ground.
    UiKit::Box hint = UiKit::Panel(root, "Hint", Layout::At(Anchor::BOTTOM, {0.0f, HINT_Y}, {440.0f, 76.0f}), HINT_BACKGROUND,
                                   true, false, 4.0f);
    // The pill's background lets touches through, so a drag that begins on it can reach what lies
    // beneath.
    hint.image.raycastTarget = false;
    hint.object.AddComponent<SafeAreaUiElement>();
    hint.object.AddComponent<AnimatedUiElement>(false, AnimatedUiElement::Importance::HIGH);
    UiKit::IconLabel(hint.object, "Hand", ICON_HAND, 40.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {44.0f, 0.0f}, {56.0f, 60.0f}).WithPivot(Anchor::CENTER));
    UiKit::Label(hint.object, "Text", "HOLD & DRAG TO PLAY", HINT_FONT_SIZE, UiColors::TEXT_LIGHT,
                 engine::TextAnchor::MIDDLE_CENTER, Layout::Stretch(64.0f, 0.0f, 16.0f, 0.0f))
        .wrap = false;

    // The bar keeps the banner's space below it; the first and last children frame its buttons.
    UiKit::Node(root, "BottomBar", Layout::BottomBand(BANNER_SPACE)).AddComponent<SafeAreaUiElement>();
    // The bar starts right above the banner's 110 units and ends at 260. Its layout group places
    // the children side by side: three buttons with the two markers take 3 x 124 + 2 x 1 + 4 x 20
    // = 454 of the 560 units, centred.
    engine::SceneObject& bar = UiKit::Node(
        root, "ButtonsBar", Layout::At(Anchor::BOTTOM, {0.0f, BANNER_SPACE}, {560.0f, BOTTOM_BAR_HEIGHT}).WithPivot(Anchor::BOTTOM));
    bar.AddComponent<SafeAreaUiElement>();
    auto* row = bar.AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 20.0f;
    row->childAlignment = engine::HorizontalLayoutGroup::Alignment::CENTER;
    UiKit::Node(bar, "Begin", Layout::Centered({1.0f, 1.0f}));
    UiKit::Node(bar, "End", Layout::Centered({1.0f, 1.0f}));

    // What a tap on a locked bottom button says, placed above that button while it is up.
    UiKit::Box locked = UiKit::Panel(root, "LockedMessage", Layout::At(Anchor::BOTTOM, {0.0f, BANNER_SPACE + BOTTOM_BAR_HEIGHT},
                                                                        {LOCKED_MESSAGE_SIZE.x, LOCKED_MESSAGE_SIZE.y})
                                                                 .WithPivot(Anchor::BOTTOM),
                                     HINT_BACKGROUND, true, false, 4.0f);
    // The background, icon and text all let touches through, so the message never blocks a button
    // it happens to cover.
    locked.image.raycastTarget = false;
    locked.object.AddComponent<engine::CanvasGroup>();
    UiKit::IconLabel(locked.object, "LockIcon", UiIcons::LOCK, 26.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {34.0f, 0.0f}, {40.0f, 40.0f}).WithPivot(Anchor::CENTER))
        .raycastTarget = false;
    // Left empty at build time, as the wording depends on the button that was tapped. The left
    // inset of 52 keeps the text clear of the lock, which is 40 wide around x 34 and so ends at 54
    // less its own padding.
    engine::Text& lockedText = UiKit::Label(locked.object, "Text", "", LOCKED_MESSAGE_FONT_SIZE, UiColors::TEXT_LIGHT,
                                            engine::TextAnchor::MIDDLE_CENTER, Layout::Stretch(52.0f, 0.0f, 14.0f, 0.0f));
    lockedText.wrap = false;
    lockedText.raycastTarget = false;
    locked.object.SetActive(false);

    // The menu keeps pointers to the templates, not copies, so they have to live as long as the
    // menu uses them. A new bottom button type needs a config field and a line here, besides its
    // look in CommonUi.
    menu.config.rateButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::RATE);
    menu.config.challengesButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::CHALLENGE);
    menu.config.skinsButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::SKINS);
    menu.config.idleButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::IDLE);
    menu.config.rouletteButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::ROULETTE);
    menu.config.rewardButtonTemplate = &BottomButtonTemplate(world, StartMenu::BottomButton::REWARD);
    return menu;
}

// The component goes on the root and the card below it is what gets switched off, so the hint's
// own object stays active while nothing is shown.
RedBlockHint& BuildRedBlockHint(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    engine::SceneObject& root = UiKit::Node(canvas, "RedBlockHint", Layout::Stretch());
    // Below the start menu's top buttons, over the far side of the level; touches pass through it
    // to the level, whose first touch takes it away.
    UiKit::Box card = UiKit::Panel(root, "Card", Layout::At(Anchor::TOP, {0.0f, RED_HINT_Y}, RED_HINT_SIZE).WithPivot(Anchor::TOP),
                                   HINT_BACKGROUND, true, false, 4.0f);
    card.image.raycastTarget = false;
    card.object.AddComponent<engine::CanvasGroup>();
    card.object.AddComponent<AnimatedUiElement>(false, AnimatedUiElement::Importance::HIGH);
    card.object.AddComponent<SafeAreaUiElement>();  // keeps below the top buttons, which keep below the cut-outs
    // A square as high as the card, centred 48 + 8 = 56 units from the left edge, so it spans 8 to
    // 104. The text's left inset is worked out the same way and begins at 104.
    engine::SceneObject& block = UiKit::Node(card.object, "Block",
                                             Layout::At(Anchor::LEFT, {RED_HINT_SIZE.y * 0.5f + 8.0f, 0.0f}, Vec2(RED_HINT_SIZE.y))
                                                 .WithPivot(Anchor::CENTER));
    // A model under the canvas, in canvas units: tipped towards the viewer so its top shows.
    engine::SceneObject& tilt = world.CreateObject("Tilt", &block);
    // Three nested objects keep the jobs apart. Tilt holds the fixed lean and the scale, which
    // turns the unit cube into one of 44 canvas units; Turn is left unrotated, so a spin given to
    // it runs about the leaning axis; Model carries the mesh.
    tilt.GetTransform().SetLocalEulerAngles({RED_HINT_BLOCK_TILT, 0.0f, 0.0f});
    tilt.GetTransform().SetLocalScale(engine::Vec3(RED_HINT_BLOCK_SIZE));
    engine::SceneObject& turn = world.CreateObject("Turn", &tilt);
    engine::SceneObject& model = world.CreateObject("Model", &turn);
    auto fallback = std::make_shared<engine::Material>(RED_HINT_BLOCK_COLOR, "RedBlockHint");
    model.AddComponent<engine::MeshRenderer>(engine::Mesh::Cube(1.0f), fallback);
    const int uiLayer = engine::Layers::NameToLayer("UI");
    // These three come straight from CreateObject and not from UiKit, so the UI layer is set on
    // each of them by hand.
    for (engine::SceneObject* part : {&tilt, &turn, &model}) part->SetLayer(uiLayer);
    engine::Text& text = UiKit::Label(card.object, "Text", CommonUi::Config().redBlockHint.text, RED_HINT_FONT_SIZE,
                                      UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                                      Layout::Stretch(RED_HINT_SIZE.y + 8.0f, 0.0f, 18.0f, 0.0f));
    // The text must fit on one line of 480 - 104 - 18 = 358 units. A longer text in the config
    // needs a wider card or a smaller font.
    text.wrap = false;
    text.raycastTarget = false;
    card.object.SetActive(false);
    return *root.AddComponent<RedBlockHint>();
}

AdBar& BuildAdBar(engine::SceneObject& canvas) {
    // Opaque: the start menu's bar waits below the banner's space while it is hidden. Over a
    // cut-out at the bottom the strip moves up with the banner, and its base runs on down to the
    // screen's edge so nothing shows below it.
    engine::SceneObject& strip = UiKit::Node(canvas, "AdBar", Layout::BottomBand(BANNER_SPACE));
    strip.AddComponent<engine::Image>()->color = AD_BAR_COLOR;
    strip.AddComponent<SafeAreaUiElement>();
    // Both anchors lie on the strip's bottom edge and the pivot is at the top, so this piece hangs
    // below the strip by 110 units. It moves with the strip and can fill a gap of up to that
    // height.
    engine::SceneObject& base =
        UiKit::Node(strip, "Base", Layout::Span({0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, BANNER_SPACE}).WithPivot(Anchor::TOP));
    base.AddComponent<engine::Image>()->color = AD_BAR_COLOR;
    return *strip.AddComponent<AdBar>();
}

// ---- settings and dialogs ---------------------------------------------------------------------------

SettingsMenu& BuildSettingsMenu(engine::SceneObject& canvas) {
    // The menu looks its switches up when it is created, so the tree is built inside one batch.
    engine::World& world = canvas.GetWorld();
    world.BeginBatch();
    SettingsMenu& menu = UiKit::Element<SettingsMenu>(canvas, "SettingsMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    // The dimmed background comes before the panel and has its own click, so a tap beside the
    // panel is told apart from one on the close button. Both handlers are on the menu.
    UiKit::Box background = UiKit::Dim(root);
    UiKit::OnClick(AddButton(background.object), menu, &SettingsMenu::OnBackgroundPressed);

    UiKit::Box panel = UiKit::Panel(root, "Panel", Layout::Centered({MODAL_WIDTH, 560.0f}));
    panel.object.AddComponent<AnimatedUiElement>();
    Header(panel.object, "SETTINGS");
    UiKit::OnClick(CloseButton(panel.object).button, menu, &SettingsMenu::OnCloseClicked);

    // One line of the settings list: the row object's name, the switch object's name, the visible
    // text, the icon and the menu method the switch calls. The first two are object names in the
    // tree and not display text, so check SettingsMenu's lookups before changing them.
    struct Row {
        const char* name;
        const char* button;
        const char* label;
        uint32_t icon;
        void (SettingsMenu::*handler)();
    };
    const Row rows[] = {{"Sound", "SoundButton", "Sound", UiIcons::VOLUME, &SettingsMenu::OnSoundButtonPressed},
                        {"Vibration", "VibrationButton", "Vibration", UiIcons::MOBILE_VIBRATION,
                         &SettingsMenu::OnVibrationButtonPressed},
                        {"Notifications", "NotificationsButton", "Notifications", UiIcons::BELL,
                         &SettingsMenu::OnNotificationsButtonPressed}};
    // Each row is 96 high and the step is 116, which leaves gaps of 20: the rows sit at -120, -236
    // and -352. A fourth would land at -468 and run into the version line, so the panel's height
    // of 560 would have to grow with it.
    float y = -120.0f;
    for (const Row& entry : rows) {
        UiKit::Box row = UiKit::Panel(panel.object, entry.name, Layout::At(Anchor::TOP, {0.0f, y}, {MODAL_WIDTH - 60.0f, 96.0f}),
                                      UiColors::PANEL_INSET, true, false, 1.2f);
        engine::SceneObject& iconCircle =
            UiKit::Disc(row.object, "IconCircle",
                        Layout::At(Anchor::LEFT, {22.0f, 0.0f}, {64.0f, 64.0f}).WithPivot(Anchor::LEFT), UiColors::Signature())
                .GetSceneObject();
        UiKit::IconLabel(iconCircle, "Icon", entry.icon, 32.0f, UiColors::TEXT_LIGHT);
        UiKit::Label(row.object, "Label", entry.label, 28.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_LEFT,
                     Layout::Stretch(100.0f, 0.0f, 160.0f, 0.0f))
            .wrap = false;
        ToggleButton& toggle = UiKit::Switch(row.object, entry.button,
                                             Layout::At(Anchor::RIGHT, {-24.0f, 0.0f}, UiKit::SWITCH_SIZE).WithPivot(Anchor::RIGHT));
        // The toggle shows the state, and the click goes to the menu's handler for this row.
        // AddButton reuses a Button if the switch already has one.
        UiKit::OnClick(AddButton(toggle.GetSceneObject()), menu, entry.handler);
        y -= 116.0f;
    }

    // The console button is not marked: it lies over the version line.
    UiKit::Label(panel.object, "Version", "Version 1.0", 22.0f, UiColors::TEXT_MUTED, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::BOTTOM, {0.0f, 34.0f}, {240.0f, 40.0f}))
        .wrap = false;
    engine::SceneObject& console = UiKit::Node(panel.object, "ConsoleButton", Layout::At(Anchor::BOTTOM, {0.0f, 34.0f}, {240.0f, 56.0f}));
    // Unseen but able to take touches. It is added after the version label, so it lies on top, and
    // at 56 units high it gives a finger more room than the 40-unit label.
    console.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    UiKit::OnClick(AddButton(console), menu, &SettingsMenu::OnConsoleButtonPressed);
    // Must stay after the last child is added, and each BeginBatch needs its EndBatch, so an early
    // return must not be put in between.
    world.EndBatch();
    return menu;
}

RateOffer& BuildRateOffer(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    // Batched like the settings menu, so the whole dialog, stars included, is built before the
    // batch ends.
    world.BeginBatch();
    RateOffer& offer = UiKit::Element<RateOffer>(canvas, "RateOffer");
    engine::SceneObject& root = offer.GetSceneObject();
    // Gets no click handler, so a tap beside the box does not close this dialog; the ways out
    // wired here are the rate and close buttons.
    UiKit::Dim(root);
    UiKit::Box box = UiKit::Panel(root, "Box", Layout::Centered({MODAL_WIDTH, 520.0f}));
    box.object.AddComponent<AnimatedUiElement>();
    Header(box.object, "RATE US");
    UiKit::Label(box.object, "Question", "Do you enjoy the game?\nTap a star to rate it.", 30.0f, UiColors::TEXT_DARK,
                 engine::TextAnchor::MIDDLE_CENTER, Layout::At(Anchor::TOP, {0.0f, -110.0f}, {MODAL_WIDTH - 60.0f, 100.0f}));

    // The row is 440 units wide. Five stars of 80 with gaps of 8 would take 432, so a larger
    // STAR_COUNT would need a wider row or smaller stars.
    engine::SceneObject& stars = UiKit::Node(box.object, "Stars", Layout::At(Anchor::CENTER, {0.0f, 0.0f}, {440.0f, 90.0f}));
    auto* row = stars.AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 8.0f;
    for (int i = 0; i < RateOffer::STAR_COUNT; ++i) {
        // Object names count from 1 while the click handler gets the index from 0: tapping "Star1"
        // calls OnStarClicked(0).
        engine::SceneObject& star = UiKit::Node(stars, "Star" + std::to_string(i + 1), Layout::Centered({80.0f, 80.0f}));
        star.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);  // takes the touch
        star.AddComponent<AnimatedUiElement>(true);
        UiKit::IconLabel(star, "Inactive", UiIcons::STAR, 66.0f, STAR_OFF);
        // The gold star has the same size and place as the grey one and is drawn over it, so
        // switching it on is enough to light the star.
        UiKit::IconLabel(star, "Active", UiIcons::STAR, 66.0f, UiColors::GOLD).GetSceneObject().SetActive(false);
        // The click function holds a handle and not a reference to the offer. If the offer is gone
        // by the time of a tap, Get() gives null and the tap does nothing.
        engine::Handle<RateOffer> handle(&offer);
        AddButton(star).onClick.Add([handle, i] {
            if (RateOffer* target = handle.Get()) target->OnStarClicked(i);
        });
    }

    UiKit::ButtonParts rate = UiKit::Button(box.object, "RateButton", "RATE", UiColors::GREEN,
                                            Layout::At(Anchor::BOTTOM, {0.0f, 50.0f}, {300.0f, 100.0f}).WithPivot(Anchor::BOTTOM));
    UiKit::OnClick(rate.button, offer, &RateOffer::OnRateClicked);
    // The mask covers the button's face and leaves out the lip at its bottom, so the light does
    // not run over the lip. The band is 160 long and leans by 20 degrees, which still makes it
    // about 150 high, more than the 100-unit button, so its ends stay cut off.
    engine::SceneObject& lightMask = UiKit::Node(rate.object, "LightMask", Layout::Stretch(0.0f, UiKit::BUTTON_LIP, 0.0f, 0.0f));
    lightMask.AddComponent<engine::RectMask>();
    engine::SceneObject& light = UiKit::Node(lightMask, "Light", Layout::Centered({44.0f, 160.0f}));
    light.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, -20.0f});
    engine::Image& band = *light.AddComponent<engine::Image>();
    band.color = Color(1.0f, 1.0f, 1.0f, 0.35f);
    band.raycastTarget = false;
    lightMask.AddComponent<LightEffect>();
    // The effect sits on the mask object itself, so switching the mask off at the start stops the
    // light and hides the band together.
    lightMask.SetActive(false);

    UiKit::ButtonParts close = CloseButton(box.object);
    close.object.AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(close.button, offer, &RateOffer::OnCloseClicked);
    world.EndBatch();
    return offer;
}

// Has a single way out, the OK button, which calls Hide; the dimmed background has no click of its
// own.
MessageBox& BuildMessageBox(engine::SceneObject& canvas) {
    MessageBox& box = UiKit::Element<MessageBox>(canvas, "MessageBox");
    engine::SceneObject& root = box.GetSceneObject();
    UiKit::Dim(root);
    UiKit::Box panel = UiKit::Panel(root, "Box", Layout::Centered({MODAL_WIDTH, 360.0f}));
    panel.object.AddComponent<AnimatedUiElement>();
    // The text starts empty. Its bottom inset of 130 keeps it above the OK button, whose top edge
    // is at 36 + 92 = 128. Wrapping is not turned off here, unlike on the single-line labels.
    UiKit::Label(panel.object, "Text", "", 32.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Stretch(36.0f, 130.0f, 36.0f, 36.0f));
    UiKit::ButtonParts ok = UiKit::Button(panel.object, "OkButton", "OK", UiColors::Signature(),
                                          Layout::At(Anchor::BOTTOM, {0.0f, 36.0f}, {240.0f, 92.0f}).WithPivot(Anchor::BOTTOM));
    UiKit::OnClick(ok.button, box, &MessageBox::Hide);
    return box;
}

// Has no button, so the player cannot dismiss it and the code that shows it must also take it
// down. The spinner spans -20 to 100 about the middle and the text -100 to -40, which leaves 20
// units between them.
WaitOverlay& BuildWaitOverlay(engine::SceneObject& canvas) {
    WaitOverlay& overlay = UiKit::Element<WaitOverlay>(canvas, "WaitOverlay");
    engine::SceneObject& root = overlay.GetSceneObject();
    UiKit::Dim(root);
    engine::Icon& spinner = UiKit::IconLabel(root, "Spinner", ICON_SPINNER, 96.0f, UiColors::WHITE,
                                             Layout::Centered({120.0f, 120.0f}, {0.0f, 40.0f}));
    spinner.GetSceneObject().AddComponent<RotatingUiElement>()->period = 1.0f;
    UiKit::Label(root, "Text", "Please wait...", 32.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Centered({400.0f, 60.0f}, {0.0f, -70.0f}))
        .wrap = false;
    return overlay;
}

ConfettiBurst& BuildConfetti(engine::SceneObject& canvas) {
    // A plain object without a rectangle: the pieces fly in screen space.
    engine::SceneObject& root = canvas.GetWorld().CreateObject("Confetti", &canvas);
    engine::UiParticleSystem& paper = *root.AddComponent<engine::UiParticleSystem>();
    paper.sprite = engine::Sprite::White();
    paper.startSize = 20.0f;
    paper.lifetime = 2.6f;
    // Negative y is down, so the pieces fall. Size, lifetime, gravity and drag act together on how
    // far a piece gets before it vanishes, so tune them as a set.
    paper.gravity = engine::Vec2(0.0f, -1600.0f);
    paper.drag = 0.9f;
    // Four times PIECES_PER_SIDE: 25 a side, for example, would allow 100 pieces at once. Being
    // derived, the limit grows along with that constant.
    paper.maxParticles = 2 * ConfettiBurst::PIECES_PER_SIDE * 2;
    // Added to the same object once its particle system is there and fully set up.
    return *root.AddComponent<ConfettiBurst>();
}

Flash& BuildFlash(engine::SceneObject& canvas) {
    Flash& flash = UiKit::Element<Flash>(canvas, "Flash");
    engine::Image& white = *flash.GetSceneObject().AddComponent<engine::Image>();
    white.color = FLASH_WHITE;
    // The white sheet is there to be seen only; if it took touches, it would keep them from the
    // controls beneath it.
    white.raycastTarget = false;
    return flash;
}

}  // namespace blockfall
