/*
 * Builds two screens of the challenges feature as object trees under the game canvas and binds
 * their buttons to methods of the menu components. BuildChallengesMenu opens a batch, lays down
 * background, title bar and scroll view, adds the list through BuildElement and two pop-ups
 * through BuildBox, and closes the batch once the tree is complete. BuildChallengeStartMenu makes
 * the smaller overlay with a banner and a home button. After the build, control comes back through
 * the click handlers: a list element passes its index to the menu, a pop-up calls the member
 * function it was given or HideBoxes. Nothing is stored here; the caller gets a reference to the
 * menu.
 */
#include "src/ui/layouts/ChallengeLayouts.h"

#include <string>

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/features/challenges/ChallengeStartMenu.h"
#include "src/features/challenges/Challenges.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/features/challenges/ChallengesMenu.h"
#include "src/features/challenges/ChallengesNotificationController.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/UiManager.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

// Canvas units of the 576 x 1280 reference screen.
constexpr int COLUMNS = 3;
// Three elements and two gaps take 3 x 160 + 2 x 22 = 524 units, which leaves 26 on either side of
// the 576 wide screen. A wider element or gap has to stay within that.
constexpr Vec2 ELEMENT_SIZE{160.0f, 150.0f};
constexpr Vec2 ELEMENT_GAP{22.0f, 24.0f};
// Negative because y grows upwards from a top anchor; BuildChallengesMenu negates it again where
// an inset from the top is wanted.
constexpr float LIST_TOP = -250.0f;         // below the title bar
constexpr float TITLE_BAR_HEIGHT = 150.0f;
constexpr float ROUND_BUTTON = 84.0f;
constexpr float SIDE_MARGIN = 24.0f;
constexpr Vec2 BOX_SIZE{500.0f, 430.0f};
constexpr float NUMBER_FONT_SIZE = 64.0f;
// A negative y moves the shadow down, so the light seems to come from above.
constexpr Vec2 NUMBER_SHADOW_OFFSET{0.0f, -4.0f};
constexpr Color BACKGROUND{0.91f, 0.94f, 0.98f, 1.0f};
constexpr Color NUMBER_SHADOW{0.0f, 0.0f, 0.0f, 0.28f};
constexpr Color BANNER_BACKGROUND{0.10f, 0.12f, 0.26f, 0.70f};

// One challenge of the list: its coloured button and, over it, the number, lock, video and check marks.
void BuildElement(engine::SceneObject& list, ChallengesMenu& menu, int index) {
    // The list fills row by row from a zero-based index: index 5 gives row 1 and column 2.
    const int row = index / COLUMNS;
    const int column = index % COLUMNS;
    // Columns are centred on the middle one and rows go down from the top. Index 5 gives x = (2 -
    // 1) x 182 = 182 and y = -1 x 174 = -174; index 0 gives x = -182 and y = 0.
    const Vec2 position{(static_cast<float>(column) - (COLUMNS - 1) * 0.5f) * (ELEMENT_SIZE.x + ELEMENT_GAP.x),
                        -static_cast<float>(row) * (ELEMENT_SIZE.y + ELEMENT_GAP.y)};
    // The object's name and the number on its face count from 1, while the click handler below
    // passes on the zero-based index. "Challenge1" therefore reports 0.
    engine::SceneObject& element =
        UiKit::Node(list, "Challenge" + std::to_string(index + 1), Layout::At(Anchor::TOP, position, ELEMENT_SIZE));
    // The list's own appear runs one element after another, not all at once with the menu.
    element.AddComponent<AnimatedUiElement>(false)->doAppear = false;

    // The caption is left empty because the number and the marks are separate objects laid over
    // the button further down.
    UiKit::ButtonParts button = UiKit::Button(element, "Button", "", UiColors::GREY, Layout::Stretch());
    button.animation.doAppear = false;
    engine::Handle<ChallengesMenu> handle(&menu);
    // The handler keeps a handle instead of a reference and tests it on each click, so a click
    // that finds no menu does nothing. The index is captured by value; a reference to this
    // parameter would dangle as soon as the function returns.
    button.button.onClick.Add([handle, index] {
        if (ChallengesMenu* target = handle.Get()) target->OnChallengeClicked(index);
    });

    // Insets run left, bottom, right, top. Leaving out the button's lip at the bottom centres
    // number and lock on the visible face and not on the whole button.
    const Layout face = Layout::Stretch(0.0f, UiKit::BUTTON_LIP, 0.0f, 0.0f);
    UiKit::IconLabel(element, "Lock", UiIcons::LOCK, 58.0f, UiColors::WHITE, face);
    // The number, its shadow and the video mark share this parent, so hiding it hides the three
    // together. The lock and the check mark hang from the element itself and are switched
    // independently of it.
    engine::SceneObject& numbers = UiKit::Node(element, "NumberLayout", face);
    // Built before the number so that it is drawn beneath it. The offset goes in with opposite
    // signs on opposite sides, bottom -4 and top +4, which shifts the rectangle down by 4 without
    // changing its size.
    engine::Text& shadow = UiKit::Label(numbers, "NumberShadow", std::to_string(index + 1), NUMBER_FONT_SIZE, NUMBER_SHADOW,
                                        engine::TextAnchor::MIDDLE_CENTER,
                                        Layout::Stretch(NUMBER_SHADOW_OFFSET.x, NUMBER_SHADOW_OFFSET.y, -NUMBER_SHADOW_OFFSET.x,
                                                        -NUMBER_SHADOW_OFFSET.y));
    shadow.wrap = false;
    UiKit::Label(numbers, "Number", std::to_string(index + 1), NUMBER_FONT_SIZE, UiColors::TEXT_LIGHT).wrap = false;
    // With the pivot in its centre the disc straddles the corner: centred 4 units inside the right
    // edge, its 54 units reach from 31 inside to 23 outside.
    engine::SceneObject& video =
        UiKit::Disc(numbers, "Video", Layout::At(Anchor::BOTTOM_RIGHT, {-4.0f, 6.0f}, {54.0f, 54.0f}).WithPivot(Anchor::CENTER),
                    UiColors::ORANGE)
            .GetSceneObject();
    UiKit::IconLabel(video, "Icon", UiIcons::FILM, 26.0f, UiColors::WHITE);
    video.AddComponent<AnimatedUiElement>(false)->doAppear = false;
    engine::SceneObject& check =
        UiKit::Disc(element, "CheckMark", Layout::At(Anchor::TOP_RIGHT, {-6.0f, -4.0f}, {56.0f, 56.0f}).WithPivot(Anchor::CENTER),
                    UiColors::GREEN)
            .GetSceneObject();
    UiKit::IconLabel(check, "Icon", UiIcons::CHECK, 30.0f, UiColors::WHITE);
    check.AddComponent<AnimatedUiElement>(false)->doAppear = false;
    // Both marks start hidden, while the lock and the number stay active over the same face. Which
    // of them should show depends on the challenge's state, and that is not known here.
    check.SetActive(false);
    video.SetActive(false);
}

// A pop-up box over a dim backdrop: "Box" with its "TopBar/Title", a line of text, "Buttons/Start"
// and "CloseButton"; the backdrop and the close button run `cancel`.
engine::SceneObject& BuildBox(engine::SceneObject& root, ChallengesMenu& menu, const char* name, const char* textName,
                              const std::string& text, uint32_t icon, const char* startLabel, uint32_t startIcon,
                              Color startColor, void (ChallengesMenu::*start)()) {
    // The full-screen root holds both the backdrop and the box, so a single SetActive shows or
    // hides the whole pop-up.
    engine::SceneObject& boxRoot = UiKit::Node(root, name, Layout::Stretch());
    boxRoot.AddComponent<engine::CanvasGroup>();
    UiKit::Box dim = UiKit::Dim(boxRoot);
    // The backdrop is itself a button, which makes a tap outside the box close it. It has to come
    // before the box in the tree, or it would lie over the box and take its touches.
    UiKit::OnClick(*dim.object.AddComponent<engine::Button>(), menu, &ChallengesMenu::HideBoxes);

    UiKit::Box box = UiKit::Panel(boxRoot, "Box", Layout::Centered(BOX_SIZE, {0.0f, 40.0f}));
    // The animation sits on the box and not on the pop-up's root, so the backdrop does not move
    // along with it.
    box.object.AddComponent<AnimatedUiElement>();
    // The positive y lifts the bar out over the top edge of the box.
    UiKit::Box bar = UiKit::Panel(box.object, "TopBar", Layout::At(Anchor::TOP, {0.0f, 36.0f}, {380.0f, 88.0f}),
                                  UiColors::Signature(), true, true, 2.0f);
    // No title is passed in, so both pop-ups start with this same caption.
    UiKit::Label(bar.object, "Title", "Challenge #1", 40.0f, UiColors::TEXT_LIGHT).wrap = false;

    engine::SceneObject& badge =
        UiKit::Disc(box.object, "Icon", Layout::At(Anchor::TOP, {0.0f, -112.0f}, {120.0f, 120.0f}), UiColors::PANEL_INSET)
            .GetSceneObject();
    UiKit::IconLabel(badge, "Glyph", icon, 62.0f, startColor);
    // The caller names this node, so its path differs between the two pop-ups: "Box/Description"
    // in one and "Box/Text" in the other.
    UiKit::Label(box.object, textName, text, 32.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -200.0f}, {BOX_SIZE.x - 60.0f, 100.0f}));

    engine::SceneObject& buttons = UiKit::Node(box.object, "Buttons", Layout::At(Anchor::BOTTOM, {0.0f, 36.0f}, {320.0f, 104.0f}));
    UiKit::ButtonParts startButton = UiKit::Button(buttons, "Start", startLabel, startColor, Layout::Stretch(), startIcon, 40.0f);
    // The start action arrives as a pointer to a member function, which lets one builder serve two
    // boxes with different actions.
    UiKit::OnClick(startButton.button, menu, start);

    UiKit::ButtonParts close = UiKit::Button(box.object, "CloseButton", "", UiColors::RED,
                                             Layout::At(Anchor::TOP_RIGHT, {-8.0f, 8.0f}, {72.0f, 72.0f}).WithPivot(Anchor::CENTER),
                                             UiIcons::XMARK);
    UiKit::OnClick(close.button, menu, &ChallengesMenu::HideBoxes);
    // The pop-up starts closed. Hiding the root last leaves its children active in themselves, so
    // activating the root brings everything back.
    boxRoot.SetActive(false);
    return boxRoot;
}

}  // namespace

ChallengeStartMenu& BuildChallengeStartMenu(engine::SceneObject& canvas) {
    // The name comes from UiManager's constant and not from a literal, so a rename there carries
    // over to this object.
    ChallengeStartMenu& menu = UiKit::Element<ChallengeStartMenu>(canvas, UiManager::CHALLENGE_START_MENU);
    engine::SceneObject& root = menu.GetSceneObject();
    UiKit::ButtonParts home = UiKit::Button(
        root, "HomeButton", "", UiColors::Signature(),
        Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN, -250.0f}, {ROUND_BUTTON, ROUND_BUTTON}).WithPivot(Anchor::TOP_LEFT), UiIcons::HOME);
    UiKit::OnClick(home.button, menu, &ChallengeStartMenu::OnHomePressed);

    // Under the progress bar, beside the home button, clear of the level and the hole.
    UiKit::Box banner = UiKit::Panel(root, "Banner", Layout::At(Anchor::TOP, {0.0f, -250.0f}, {440.0f, 140.0f}),
                                     BANNER_BACKGROUND, true, false, 1.4f);
    // The banner lies over a level in play, so its panel is taken out of touch handling and a drag
    // that starts on it is not caught by it.
    banner.image.raycastTarget = false;
    banner.object.AddComponent<AnimatedUiElement>(false, AnimatedUiElement::Importance::HIGH);
    // The trophies mirror each other about the title. The left one's 50 unit box, centred at 38,
    // ends at 63, and the title's 300 units in the 440 wide banner begin at 70.
    UiKit::IconLabel(banner.object, "TrophyLeft", UiIcons::TROPHY, 34.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {38.0f, 20.0f}, {50.0f, 50.0f}).WithPivot(Anchor::CENTER));
    UiKit::IconLabel(banner.object, "TrophyRight", UiIcons::TROPHY, 34.0f, UiColors::GOLD,
                     Layout::At(Anchor::RIGHT, {-38.0f, 20.0f}, {50.0f, 50.0f}).WithPivot(Anchor::CENTER));
    UiKit::Label(banner.object, "Title", "Challenge #1", 40.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -14.0f}, {300.0f, 70.0f}))
        .wrap = false;
    UiKit::Label(banner.object, "Description", "", 28.0f, UiColors::GOLD, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::BOTTOM, {0.0f, 18.0f}, {440.0f, 50.0f}))
        .wrap = false;
    return menu;
}

ChallengesMenu& BuildChallengesMenu(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    // The batch holds Awake back while the tree grows, so a component that looks up its parts
    // there finds them. No path between here and EndBatch may return early, or the batch would
    // stay open.
    world.BeginBatch();
    // Not part of any screen: it keeps polling while the start menu comes and goes.
    UiKit::Node(canvas, "ChallengesNotification", Layout::Stretch()).AddComponent<ChallengesNotificationController>();

    ChallengesMenu& menu = UiKit::Element<ChallengesMenu>(canvas, UiManager::CHALLENGES_MENU);
    engine::SceneObject& root = menu.GetSceneObject();
    root.AddComponent<Challenges>();
    // The background is opaque and built before the other parts of the root, so it covers what
    // lies behind the screen and they are drawn over it.
    UiKit::Box background = UiKit::Panel(root, "Background", Layout::Stretch(), BACKGROUND, false, false);
    (void)background;

    UiKit::Box bar = UiKit::Panel(root, "TitleBar", Layout::TopBand(TITLE_BAR_HEIGHT), UiColors::Signature(), false, true);
    UiKit::IconLabel(bar.object, "Trophy", UiIcons::TROPHY, 44.0f, UiColors::GOLD,
                     Layout::At(Anchor::CENTER, {-200.0f, -10.0f}, {60.0f, 60.0f}));
    UiKit::Label(bar.object, "Title", "CHALLENGES", 52.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Centered({340.0f, 80.0f}, {30.0f, -10.0f}))
        .wrap = false;
    // The button hangs from the root and not from the bar. Centred in the bar its top would be
    // (150 - 84) / 2 = 33 units down; the extra 8 puts it at 41, lower by about as much as the
    // title and the trophy.
    UiKit::ButtonParts back = UiKit::Button(
        root, "BackButton", "", UiColors::Lighter(UiColors::Signature(), 0.15f),
        Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN, -(TITLE_BAR_HEIGHT - ROUND_BUTTON) * 0.5f - 8.0f}, {ROUND_BUTTON, ROUND_BUTTON})
            .WithPivot(Anchor::TOP_LEFT),
        UiIcons::ARROW_LEFT);
    UiKit::OnClick(back.button, menu, &ChallengesMenu::OnBackPressed);

    UiKit::Label(root, "Hint", "Win every challenge to open the next", 26.0f, UiColors::TEXT_MUTED,
                 engine::TextAnchor::MIDDLE_CENTER, Layout::At(Anchor::TOP, {0.0f, -TITLE_BAR_HEIGHT - 20.0f}, {540.0f, 50.0f}))
        .wrap = false;

    // Stretch takes positive insets, hence the minus sign: the view starts 250 units below the top
    // edge and fills the rest of the screen.
    engine::SceneObject& view = UiKit::Node(root, "ScrollRect", Layout::Stretch(0.0f, 0.0f, 0.0f, -LIST_TOP));
    engine::ScrollRect& scroll = *view.AddComponent<engine::ScrollRect>();
    // On a 1280 unit high screen 1030 units remain for the list. Six rows take 6 x 150 + 5 x 24 =
    // 1020, so up to 18 challenges fit; a seventh row would need scrolling turned on and a content
    // rectangle of its own height.
    scroll.horizontal = false;  // the whole list fits on the screen
    scroll.vertical = false;
    engine::SceneObject& content = UiKit::Node(view, "ListParent", Layout::Stretch());
    scroll.content = engine::Handle<engine::RectTransform>(content.GetComponent<engine::RectTransform>());
    engine::SceneObject& list = UiKit::Node(content, "Challenges", Layout::Stretch());
    // Indices run from 0 upwards and the order of building is also the order of the children, so
    // child i of the list belongs to challenge i.
    for (int i = 0; i < ChallengesManager::CHALLENGE_COUNT; ++i) BuildElement(list, menu, i);

    // The pop-ups come after the list so that they are drawn over it and their backdrops take the
    // touches meant for the elements. BuildBox leaves both inactive, and its returned reference is
    // not needed here.
    BuildBox(root, menu, ChallengesMenu::BOX, "Description", "", UiIcons::TROPHY, "START", UiIcons::PLAY, UiColors::GREEN,
             &ChallengesMenu::OnStartPressed);
    BuildBox(root, menu, ChallengesMenu::VIDEO_BOX, "Text", "Watch a video to open\nthis challenge", UiIcons::FILM, "OPEN",
             UiIcons::FILM, UiColors::ORANGE, &ChallengesMenu::OnVideoStartPressed);
    // Closed once the list and both pop-ups exist, so that Awake sees the finished tree.
    world.EndBatch();
    return menu;
}

}  // namespace blockfall
