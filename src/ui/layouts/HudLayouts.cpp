/*
 * Builds the play-time HUD, the end screens and the flying gem and key effects, one function for
 * each, under the given canvas. Each build function holds a BuildBatch to its end, so components
 * wake when their whole tree stands, and returns the component that the caller goes on to use.
 * Small helpers make the recurring parts, such as shadowed text, text buttons, banners, gem counts
 * and offer cards; some screens then adjust the result. HUD trees are taken out of touch handling
 * after their last graphic is added, while end screens route their buttons to methods of their
 * menu. Order inside a function matters throughout, because later siblings are drawn over earlier
 * ones.
 */
#include "src/ui/layouts/HudLayouts.h"

#include <string>

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/ui/hud/HolePointsPopup.h"
#include "src/ui/endscreens/BonusWinMenu.h"
#include "src/ui/endscreens/FailMenu.h"
#include "src/ui/endscreens/WinMenu.h"
#include "src/ui/framework/AdIcon.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/HeartbeatAnimation.h"
#include "src/ui/framework/RotatingUiElement.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/UiKit.h"
#include "src/ui/hud/GemGroup.h"
#include "src/ui/hud/InventoryEffectsManager.h"
#include "src/ui/hud/KeyGroup.h"
#include "src/ui/hud/LevelNumberIndicator.h"
#include "src/ui/hud/ProgressBar.h"
#include "src/ui/hud/ScoreGroup.h"
#include "src/ui/hud/TextShadow.h"
#include "src/ui/hud/VerbalRewardTrigger.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

// Canvas units of the 576 x 1280 reference screen. The HUD keeps to the top 240 units, above the
// menus' first row of buttons.
constexpr float TOP_MARGIN = 28.0f;
constexpr float SIDE_MARGIN = 24.0f;
// With the top margin the counters end 28 + 62 = 90 units below the screen's top. The level
// circles start at 128 - 31 = 97, so a taller counter soon touches the bar's row.
constexpr Vec2 COUNTER_SIZE{150.0f, 62.0f};
constexpr float COUNTER_ICON_BOX = 62.0f;
constexpr float PROGRESS_BAR_Y = -128.0f;  // centre of the bar from the top
constexpr Vec2 PROGRESS_FILL_SIZE{300.0f, 22.0f};
// White rim around the fill, added on both sides: 22 + 2 x 7 gives a track 36 high.
constexpr float PROGRESS_TRACK_BORDER = 7.0f;
constexpr float LEVEL_CIRCLE = 62.0f;
constexpr Vec2 LEVEL_TITLE_SIZE{250.0f, 56.0f};
constexpr float LEVEL_TITLE_FONT_SIZE = 36.0f;
constexpr float SCORE_Y = -196.0f;
constexpr float SCORE_FONT_SIZE = 50.0f;
constexpr float VERBAL_REWARD_Y = -330.0f;
constexpr float VERBAL_REWARD_FONT_SIZE = 54.0f;
constexpr float ADDED_SCORE_FONT_SIZE = 40.0f;
constexpr float HOLE_POINTS_FONT_SIZE = 40.0f;
constexpr int HOLE_POINTS_LABELS = 6;  // "+N" labels up at once
constexpr float BANNER_Y = 330.0f;  // centre of an end screen's banner above the screen's centre
constexpr Vec2 BANNER_SIZE{470.0f, 190.0f};
constexpr float BANNER_TITLE_SIZE = 58.0f;
constexpr float LEVEL_BADGE = 96.0f;
constexpr Vec2 MAIN_BUTTON_SIZE{340.0f, 116.0f};
// The centre of the button. At 116 high it reaches from -242 to -358, a range the offer cards have
// to be weighed against.
constexpr float MAIN_BUTTON_Y = -300.0f;  // below the screen's centre
constexpr Vec2 OFFER_SIZE{470.0f, 270.0f};
constexpr float OFFER_Y = -150.0f;
constexpr float GEM_PARTICLE_SIZE = 26.0f;
constexpr float GEM_PARTICLE_LIFETIME = 3.0f;  // seconds: long enough to reach the counter from anywhere
// Used for the gem field and for the key field, so a change affects how both kinds of particle are
// pulled.
constexpr float GEM_FIELD_STRENGTH = 5200.0f;
constexpr float KEY_PARTICLE_SIZE = 44.0f;

constexpr Color HUD_PILL{0.10f, 0.12f, 0.24f, 0.42f};  // dark glass behind white numbers over the level
constexpr Color TEXT_SHADOW{0.08f, 0.10f, 0.22f, 0.45f};
constexpr Color SCORE_SHADOW{1.0f, 1.0f, 1.0f, 0.7f};
constexpr Color GEM_COLOR{0.38f, 0.86f, 1.00f, 1.0f};
constexpr Color KEY_OFF{1.0f, 1.0f, 1.0f, 0.35f};
constexpr Color TRACK_COLOR{1.0f, 1.0f, 1.0f, 0.95f};
constexpr Color FILL_BACK{0.86f, 0.89f, 0.94f, 1.0f};
constexpr Color VERBAL_COLOR{1.0f, 0.85f, 0.25f, 1.0f};
constexpr Color DIM_LIGHT{0.04f, 0.06f, 0.14f, 0.45f};
constexpr Color RIBBON_RED{0.93f, 0.33f, 0.36f, 1.0f};
constexpr Color HEART_TRACK{1.0f, 1.0f, 1.0f, 0.25f};

// Holds Awake back until a screen's whole tree is built: the screens look their parts up there.
class BuildBatch {
public:
    // The batch opens with the object and closes with its scope, so each return of a build
    // function ends it. A build function declares it before its components; being destroyed last,
    // it lets Awake run after the other locals are done with.
    explicit BuildBatch(engine::World& world) : world(world) { world.BeginBatch(); }
    ~BuildBatch() { world.EndBatch(); }
    // A copy would end the same batch a second time, so copying is ruled out.
    BuildBatch(const BuildBatch&) = delete;
    BuildBatch& operator=(const BuildBatch&) = delete;

private:
    // Held by reference, so the world has to outlive the batch. That is given for a local inside a
    // build function.
    engine::World& world;
};

// A screen element whose object is sized by `layout` instead of filling the screen.
template <class T>
T& PlacedElement(engine::SceneObject& parent, std::string name, const Layout& layout) {
    engine::SceneObject& object = UiKit::Node(parent, std::move(name), layout);
    // The group goes on before the component, so a T that looks for it on its own object can find
    // it.
    object.AddComponent<engine::CanvasGroup>();
    return *object.AddComponent<T>();
}

// A text with a soft drop shadow, readable over the bright level: the shadow is a sibling drawn
// just before it ("<name>Shadow"), so the object `name` carries the text itself.
engine::Text& ShadowedLabel(engine::SceneObject& parent, std::string name, std::string text, float fontSize,
                            const Layout& layout, Color color = UiColors::TEXT_LIGHT, Color shadowColor = TEXT_SHADOW) {
    Layout shadowLayout = layout;
    // The drop grows with the font: size 50 gives 3.5 units and size 36 about 2.5. The layout was
    // copied first, so the label keeps its own position.
    shadowLayout.position.y -= fontSize * 0.07f;
    // The shadow is created first to lie beneath the label. It takes copies of name and text,
    // because the label's call below moves both strings away.
    engine::Text& shadow = UiKit::Label(parent, name + "Shadow", text, fontSize, TEXT_SHADOW,
                                        engine::TextAnchor::MIDDLE_CENTER, shadowLayout);
    shadow.wrap = false;
    shadow.raycastTarget = false;
    engine::Text& label = UiKit::Label(parent, std::move(name), std::move(text), fontSize, color,
                                       engine::TextAnchor::MIDDLE_CENTER, layout);
    label.wrap = false;
    // Neither text takes touches, so inside a button they reach the button's own graphic.
    label.raycastTarget = false;
    // The link can be made only now: the shadow precedes the label in the tree, but its source has
    // to exist first. The follower also carries the shade the caller asked for.
    TextShadow& follower = *shadow.GetSceneObject().AddComponent<TextShadow>();
    follower.source = &label;
    follower.color = shadowColor;
    return label;
}

// HUD parts are looked at, never touched: touches go through them to the level.
void IgnoreTouches(engine::SceneObject& root) {
    // Works on the tree as it stands at the call. A graphic added later keeps its own setting, so
    // callers run this after their last part.
    for (engine::Graphic* graphic : root.GetComponentsInChildren<engine::Graphic>(true)) graphic->raycastTarget = false;
}

// A line of text that is also a button (the quiet way out under a screen's main button).
engine::Button& TextButton(engine::SceneObject& parent, std::string name, std::string text, const Layout& layout) {
    engine::SceneObject& node = UiKit::Node(parent, std::move(name), layout);
    // An invisible image spans the whole layout and takes the touches, so the target is as large
    // as the layout and not as small as the letters.
    engine::Image& catcher = *node.AddComponent<engine::Image>();
    catcher.color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    engine::Button& button = *node.AddComponent<engine::Button>();
    node.AddComponent<AnimatedUiElement>(true);
    ShadowedLabel(node, "Text", std::move(text), 34.0f, Layout::Stretch());
    return button;
}

// An end screen's ribbon: "Banner" with "Texts" holding the two-line "Text" and the "LevelNumber" badge.
engine::SceneObject& Banner(engine::SceneObject& root, Color color, const std::string& title) {
    UiKit::Box banner = UiKit::Panel(root, "Banner", Layout::Centered(BANNER_SIZE, {0.0f, BANNER_Y}), color, true, true, 1.2f);
    engine::SceneObject& texts = UiKit::Node(banner.object, "Texts", Layout::Stretch());
    // The inset of 26 at the top pushes the two lines down, away from the level badge at the
    // ribbon's upper edge.
    engine::Text& text = UiKit::Label(texts, "Text", title, BANNER_TITLE_SIZE, UiColors::TEXT_LIGHT,
                                      engine::TextAnchor::MIDDLE_CENTER, Layout::Stretch(0.0f, 0.0f, 0.0f, 26.0f));
    text.lineSpacing = 0.9f;
    // Raised by half its own height, 48 units, so the badge reaches out above the ribbon. It lives
    // under "Texts" and therefore comes and goes with the title.
    engine::SceneObject& badge =
        UiKit::Node(texts, "LevelBadge", Layout::At(Anchor::TOP, {0.0f, LEVEL_BADGE * 0.5f}, Vec2(LEVEL_BADGE)));
    UiKit::Disc(badge, "Ring", Layout::Stretch(), UiColors::Darker(color, 0.15f));
    // The inset of 8 leaves a ring of that width around a white face of 96 - 16 = 80 units.
    UiKit::Disc(badge, "Face", Layout::Inset(8.0f), UiColors::WHITE);
    engine::Text& number = UiKit::Label(badge, "LevelNumber", "1", 40.0f, color);
    number.wrap = false;
    // The ribbon is handed back so that a screen can alter it; BuildBonusWinMenu adds a group and
    // hides the badge.
    return banner.object;
}

// A gem icon with a count beside it.
engine::Text& GemCount(engine::SceneObject& parent, float fontSize, Color textColor) {
    // Each measure follows from the font size. At 30 the icon's box is 42 wide and centred at 21,
    // so it ends at 42, and the number starts at 46.5.
    UiKit::IconLabel(parent, "Icon", UiIcons::GEM, fontSize, GEM_COLOR,
                     Layout::At(Anchor::LEFT, {fontSize * 0.7f, 0.0f}, Vec2(fontSize * 1.4f)).WithPivot(Anchor::CENTER));
    engine::Text& count = UiKit::Label(parent, "Text", "0", fontSize, textColor, engine::TextAnchor::MIDDLE_LEFT,
                                       Layout::Stretch(fontSize * 1.55f, 0.0f, 0.0f, 0.0f));
    count.wrap = false;
    // Returned so that the caller can replace the starting "0", for example by "+0".
    return count;
}

// An offer box of the win screen: a white card with a title, a line and its buttons.
UiKit::Box OfferCard(engine::SceneObject& root, std::string name, const std::string& title, const std::string& line) {
    // Cards start with one common size and place. BuildWinMenu moves two of them afterwards and
    // finds "Title" and "Line" by name without testing the result, so these names must stay as
    // they are.
    UiKit::Box card = UiKit::Panel(root, std::move(name), Layout::Centered(OFFER_SIZE, {0.0f, OFFER_Y}));
    card.object.AddComponent<engine::CanvasGroup>();
    UiKit::Label(card.object, "Title", title, 40.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -26.0f}, {OFFER_SIZE.x - 40.0f, 50.0f}))
        .wrap = false;
    UiKit::Label(card.object, "Line", line, 28.0f, UiColors::TEXT_MUTED, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -82.0f}, {OFFER_SIZE.x - 60.0f, 70.0f}));
    return card;
}

// Runs as the builder of a template and so describes any gem system made from it. The wide range
// of start speeds spreads the burst, and the drag slows it, which leaves the force field to take
// over.
void BuildGemParticles(engine::SceneObject& root) {
    engine::UiParticleSystem& particles = *root.AddComponent<engine::UiParticleSystem>();
    particles.color = GEM_COLOR;
    particles.startSize = GEM_PARTICLE_SIZE;
    particles.lifetime = GEM_PARTICLE_LIFETIME;
    particles.startSpeedMin = 250.0f;
    particles.startSpeedMax = 650.0f;
    particles.drag = 2.5f;
}

// Sets the strength and leaves out the position, because the field has to sit wherever the counter
// is.
void BuildGemForceField(engine::SceneObject& root) { root.AddComponent<engine::UiForceField>()->strength = GEM_FIELD_STRENGTH; }

}  // namespace

// ---- HUD ------------------------------------------------------------------------------------------

ProgressBar& BuildProgressBar(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    // Room for the fill and one circle at each end: 300 + 2 x 62 = 424. The circles thus touch the
    // ends of the fill and do not cover it.
    const float width = PROGRESS_FILL_SIZE.x + 2.0f * LEVEL_CIRCLE;
    ProgressBar& bar = PlacedElement<ProgressBar>(
        canvas, "ProgressBar", Layout::At(Anchor::TOP, {0.0f, PROGRESS_BAR_Y}, {width, LEVEL_CIRCLE}).WithPivot(Anchor::CENTER));
    engine::SceneObject& root = bar.GetSceneObject();

    // The single-value vector adds 14 + 62 = 76 to both axes, but only x is used: 376 wide, or 38
    // beyond the fill on each side. The ends therefore disappear beneath the circles. The height
    // is worked out on the next line without the circle.
    const Vec2 track = PROGRESS_FILL_SIZE + Vec2(2.0f * PROGRESS_TRACK_BORDER + LEVEL_CIRCLE);
    UiKit::Panel(root, "Track", Layout::Centered({track.x, PROGRESS_FILL_SIZE.y + 2.0f * PROGRESS_TRACK_BORDER}),
                 TRACK_COLOR, true, true, 4.0f);
    // Same size and centre as the fill above it, so it shows exactly the part not yet filled.
    UiKit::Panel(root, "FillBack", Layout::Centered(PROGRESS_FILL_SIZE), FILL_BACK, false, false);
    engine::SceneObject& fillNode = UiKit::Node(root, "Fill", Layout::Centered(PROGRESS_FILL_SIZE));
    engine::Image& fill = *fillNode.AddComponent<engine::Image>();
    // The rectangle keeps its full width and fillAmount cuts it off from the left: 0.5 shows 150
    // of the 300 units. It starts at 0, so no progress flashes up before the first update.
    fill.type = engine::Image::Type::FILLED;
    fill.fillMethod = engine::Image::FillMethod::HORIZONTAL;
    fill.fillOrigin = engine::Image::ORIGIN_LEFT;
    fill.fillAmount = 0.0f;
    fill.color = UiColors::Signature();
    fill.raycastTarget = false;

    // The two ends differ in name, side and colour. Colours and anchors must keep the same types
    // in both tuples, or the list would not compile.
    for (const auto& [name, anchor, color] :
         {std::tuple{"CurrentLevel", Anchor::LEFT, UiColors::Signature()}, std::tuple{"NextLevel", Anchor::RIGHT, UiColors::GREY}}) {
        engine::SceneObject& circle =
            UiKit::Node(root, std::string(name) + "Circle",
                        Layout::At(anchor, {0.0f, 0.0f}, Vec2(LEVEL_CIRCLE)).WithPivot(anchor));
        // Passing the anchor as the pivot too puts each circle's outer edge on the end of the bar.
        // A white disc under a face inset by 6 leaves a white rim around a 50 unit face.
        UiKit::Disc(circle, "Ring", Layout::Stretch(), UiColors::WHITE);
        UiKit::Disc(circle, "Face", Layout::Inset(6.0f), color);
        UiKit::Label(circle, name, "1", 30.0f, UiColors::TEXT_LIGHT).wrap = false;
    }

    // Under the bar: a tag pointing up at the best progress so far.
    engine::SceneObject& marker = UiKit::Node(root, "HighscoreMarker", Layout::Centered({78.0f, 34.0f}));
    // Its own group lets the marker fade while the rest of the bar stays.
    marker.AddComponent<engine::CanvasGroup>();
    UiKit::IconLabel(marker, "Pointer", 0xF0D8, 22.0f, UiColors::TEXT_DARK,
                     Layout::At(Anchor::TOP, {0.0f, 14.0f}, {30.0f, 22.0f}));  // caret-up
    UiKit::Box rectangle = UiKit::Panel(marker, "Rectangle", Layout::Stretch(), UiColors::TEXT_DARK, true, false, 3.0f);
    UiKit::Label(rectangle.object, "Text", "0%", 20.0f, UiColors::TEXT_LIGHT).wrap = false;

    // The level's title, between the gem and key counters above the bar: it comes and goes with
    // the bar (it is not one of the canvas's own screens, which every level start hides).
    const float titleY = TOP_MARGIN + COUNTER_SIZE.y * 0.5f;  // from the top, level with the counters' middle
    // Both heights are measured downwards from the screen's top: the bar begins at 128 - 31 = 97
    // and the title's centre belongs at 28 + 31 = 59. The title hangs from the bar, so it needs
    // the difference, 97 - 59 = 38 units above the bar's upper edge.
    const float barTop = -PROGRESS_BAR_Y - LEVEL_CIRCLE * 0.5f;
    LevelNumberIndicator& title = PlacedElement<LevelNumberIndicator>(
        root, "LevelNumberIndicator", Layout::At(Anchor::TOP, {0.0f, barTop - titleY}, LEVEL_TITLE_SIZE).WithPivot(Anchor::CENTER));
    // Dark text with a pale shadow, the reverse of the helper's defaults, for a title that stands
    // on the bright level without a panel.
    ShadowedLabel(title.GetSceneObject(), "Text", "Level 1", LEVEL_TITLE_FONT_SIZE, Layout::Stretch(), UiColors::TEXT_DARK,
                  SCORE_SHADOW);
    // Comes after the title so that its labels are covered as well.
    IgnoreTouches(root);
    // The bar (and the title with it) keeps below a cut-out at the top of the screen.
    root.AddComponent<SafeAreaUiElement>();
    return bar;
}

// Builds two trees: the score screen itself, and "HolePoints" beside it on the canvas. The return
// value is the score screen; the pop-up has to be found by other means.
ScoreGroup& BuildScoreGroup(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    ScoreGroup& score = UiKit::Element<ScoreGroup>(canvas, "ScoreGroup");
    engine::SceneObject& root = score.GetSceneObject();

    // Dark on the light ground, with a pale edge below it where the level is darker.
    ShadowedLabel(root, "Text", "0", SCORE_FONT_SIZE, Layout::At(Anchor::TOP, {0.0f, SCORE_Y}, {360.0f, 64.0f}),
                  UiColors::TEXT_DARK, SCORE_SHADOW);

    engine::SceneObject& best = UiKit::Node(root, "HighscoreGroup", Layout::At(Anchor::TOP, {0.0f, SCORE_Y - 46.0f}, {260.0f, 36.0f}));
    // A group of its own, so the best score can fade without the current one.
    best.AddComponent<engine::CanvasGroup>();
    UiKit::Panel(best, "Pill", Layout::Stretch(), HUD_PILL, true, false, 4.0f);
    UiKit::IconLabel(best, "Trophy", UiIcons::TROPHY, 22.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {30.0f, 0.0f}, {36.0f, 36.0f}).WithPivot(Anchor::CENTER));
    // The title's box runs from 54 to 140 and the number's from 110 to 238. They may overlap,
    // because the title is set from the left and the number from the right, so a longer number
    // grows towards the title.
    UiKit::Label(best, "Title", "BEST", 22.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_LEFT,
                 Layout::Stretch(54.0f, 0.0f, 120.0f, 0.0f))
        .wrap = false;
    UiKit::Label(best, "Text", "0", 24.0f, UiColors::GOLD, engine::TextAnchor::MIDDLE_RIGHT,
                 Layout::Stretch(110.0f, 0.0f, 22.0f, 0.0f))
        .wrap = false;

    engine::Text& verbal = ShadowedLabel(root, "VerbalReward", "", VERBAL_REWARD_FONT_SIZE,
                                         Layout::At(Anchor::TOP, {0.0f, VERBAL_REWARD_Y}, {540.0f, 90.0f}), VERBAL_COLOR);
    verbal.GetSceneObject().AddComponent<AnimatedUiElement>();
    // The label starts hidden and empty, so nothing shows until there is a word of praise.
    verbal.GetSceneObject().SetActive(false);
    // On the root and not on the label: the label is inactive at first, and a component on it
    // would sleep with it.
    root.AddComponent<VerbalRewardTrigger>();

    // Sits 70 units lower than the praise, so both can be up together. Group and animation are on
    // the parent, which keeps sign and number moving as one.
    engine::SceneObject& added =
        UiKit::Node(root, "AddedScore", Layout::At(Anchor::TOP, {0.0f, VERBAL_REWARD_Y - 70.0f}, {300.0f, 56.0f}));
    added.AddComponent<engine::CanvasGroup>();
    added.AddComponent<AnimatedUiElement>();
    // The sign is set from the right and ends at 300 - 170 = 130; the number is set from the left
    // and starts at 132. The join stays put whatever the number of digits.
    UiKit::Label(added, "PlusSign", "+", ADDED_SCORE_FONT_SIZE, VERBAL_COLOR, engine::TextAnchor::MIDDLE_RIGHT,
                 Layout::Stretch(0.0f, 0.0f, 170.0f, 0.0f))
        .wrap = false;
    UiKit::Label(added, "Score", "0", ADDED_SCORE_FONT_SIZE, VERBAL_COLOR, engine::TextAnchor::MIDDLE_LEFT,
                 Layout::Stretch(132.0f, 0.0f, 0.0f, 0.0f))
        .wrap = false;
    // Covers the score screen's tree. "HolePoints" hangs from the canvas and needs the second call
    // further down.
    IgnoreTouches(root);
    // The whole screen, shrunk to the safe area: every part hangs from its top.
    root.AddComponent<SafeAreaUiElement>();

    // The "+N" of swallowed objects, over the level where the hole is: the whole screen, unshrunk.
    engine::SceneObject& points = UiKit::Node(canvas, "HolePoints", Layout::Stretch());
    HolePointsPopup& popup = *points.AddComponent<HolePointsPopup>();
    // The labels are made ahead and reused, so swallowing objects creates none during play. They
    // share one name, because the popup reaches them through its list and not by name.
    for (int i = 0; i < HOLE_POINTS_LABELS; ++i) {
        engine::Text& label = UiKit::Label(points, "Points", "+1", HOLE_POINTS_FONT_SIZE, UiColors::TEXT_DARK,
                                           engine::TextAnchor::MIDDLE_CENTER,
                                           Layout::At(Anchor::CENTER, {0.0f, 0.0f}, {160.0f, 60.0f}));
        label.wrap = false;
        label.raycastTarget = false;
        label.GetSceneObject().SetActive(false);
        // Filled while the batch is open, so the list is complete before the popup's Awake runs.
        popup.labels.emplace_back(&label);
    }
    IgnoreTouches(points);
    return score;
}

// Builds both counters, gems at the left and keys at the right, but returns the gem counter alone.
// The key counter is reached through the tree.
GemGroup& BuildInventory(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    engine::SceneObject& inventory = UiKit::Node(canvas, "Inventory", Layout::Stretch());

    // Each counter hangs from its own corner with the pivot in that corner, so it keeps its
    // distance to the edge on a screen of another width.
    GemGroup& gems = PlacedElement<GemGroup>(
        inventory, "Gems", Layout::At(Anchor::TOP_LEFT, {SIDE_MARGIN, -TOP_MARGIN}, COUNTER_SIZE).WithPivot(Anchor::TOP_LEFT));
    engine::SceneObject& gemRoot = gems.GetSceneObject();
    UiKit::Panel(gemRoot, "Pill", Layout::Stretch(), HUD_PILL, true, false, 4.0f);
    // The icon's box is centred at 62 / 2 + 4 = 35 units, the extra 4 moving it in from the round
    // end of the pill. The number is centred in the space that begins at 62.
    UiKit::IconLabel(gemRoot, "Icon", UiIcons::GEM, 34.0f, GEM_COLOR,
                     Layout::At(Anchor::LEFT, {COUNTER_ICON_BOX * 0.5f + 4.0f, 0.0f}, Vec2(COUNTER_ICON_BOX)).WithPivot(Anchor::CENTER));
    UiKit::Label(gemRoot, "Text", "0", 34.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Stretch(COUNTER_ICON_BOX, 0.0f, 10.0f, 0.0f))
        .wrap = false;

    KeyGroup& keys = PlacedElement<KeyGroup>(
        inventory, "Keys", Layout::At(Anchor::TOP_RIGHT, {-SIDE_MARGIN, -TOP_MARGIN}, COUNTER_SIZE).WithPivot(Anchor::TOP_RIGHT));
    engine::SceneObject& keyRoot = keys.GetSceneObject();
    UiKit::Panel(keyRoot, "Pill", Layout::Stretch(), HUD_PILL, true, false, 4.0f);
    // A third of the 150 unit counter is 50 per key, which puts the centres at 25, 75 and 125.
    const float slot = COUNTER_SIZE.x / 3.0f;
    for (int i = 0; i < KeyGroup::SLOT_COUNT; ++i) {
        engine::SceneObject& key = UiKit::Node(keyRoot, "Key" + std::to_string(i + 1),
                                               Layout::At(Anchor::LEFT, {slot * (static_cast<float>(i) + 0.5f), 0.0f},
                                                          {slot, COUNTER_SIZE.y})
                                                   .WithPivot(Anchor::CENTER));
        // The gold and the pale icon lie on the same spot and both are left active. Showing a key
        // as found or missing means switching one of them off.
        UiKit::IconLabel(key, "Active", UiIcons::KEY, 30.0f, UiColors::GOLD);
        UiKit::IconLabel(key, "Inactive", UiIcons::KEY, 30.0f, KEY_OFF);
    }
    IgnoreTouches(inventory);
    // The safe area is applied to each counter by itself, while their parent keeps the whole
    // screen.
    gemRoot.AddComponent<SafeAreaUiElement>();
    keyRoot.AddComponent<SafeAreaUiElement>();
    return gems;
}

// ---- end screens ----------------------------------------------------------------------------------

FailMenu& BuildFailMenu(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    FailMenu& menu = UiKit::Element<FailMenu>(canvas, "FailMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    // Comes before the other parts so that it darkens the level and not the screen's own content.
    UiKit::Dim(root, "Background");
    Banner(root, RIBBON_RED, "Level\nFailed");

    // Three lines go down from the ribbon, whose lower edge is at 330 - 95 = 235: their centres
    // are at 190, 135 and 90. The progress line starts empty; the two lines for a record carry
    // starting texts.
    ShadowedLabel(root, "ProgressInfo", "", 38.0f, Layout::Centered({500.0f, 56.0f}, {0.0f, BANNER_Y - 140.0f}));
    ShadowedLabel(root, "NewRecordTitle", "NEW RECORD!", 40.0f, Layout::Centered({500.0f, 50.0f}, {0.0f, BANNER_Y - 195.0f}),
                  UiColors::GOLD);
    ShadowedLabel(root, "NewRecordScore", "0", 36.0f, Layout::Centered({500.0f, 46.0f}, {0.0f, BANNER_Y - 240.0f}));

    // The second chance: a heart whose ring runs down, and the button that revives.
    engine::SceneObject& second = UiKit::Node(root, "SecondChance", Layout::Centered({480.0f, 400.0f}, {0.0f, -185.0f}));
    // Title, heart and revive button share this parent, so the offer can fade or be hidden as a
    // whole and leave the way to restart in place.
    second.AddComponent<engine::CanvasGroup>();
    ShadowedLabel(second, "Title", "Second chance?", 40.0f, Layout::At(Anchor::TOP, {0.0f, 0.0f}, {460.0f, 56.0f}).WithPivot(Anchor::TOP));
    engine::SceneObject& heart = UiKit::Node(second, "HeartGroup", Layout::Centered({170.0f, 170.0f}, {0.0f, 35.0f}));
    // A faint disc the size of the ring. As the ring runs down, it keeps the full circle visible
    // behind it.
    UiKit::Disc(heart, "Track", Layout::Stretch(), HEART_TRACK);
    // The ring is a full disc whose middle is covered by the face built after it. The face is
    // inset by 14, which leaves a band 14 units wide.
    engine::Image& ring = UiKit::Disc(heart, "Circle", Layout::Stretch(), UiColors::WHITE);
    ring.type = engine::Image::Type::FILLED;
    ring.fillMethod = engine::Image::FillMethod::RADIAL_360;
    ring.fillOrigin = engine::Image::ORIGIN_TOP;
    // The fill grows from the top against the clock, so when the amount falls the gap opens with
    // the clock. At 0.75 the quarter between twelve and three is empty.
    ring.fillClockwise = false;
    UiKit::Disc(heart, "Face", Layout::Inset(14.0f), RIBBON_RED);
    // The beat is on a node that holds just the icon, so ring and face keep their size while the
    // heart pulses.
    engine::SceneObject& beat = UiKit::Node(heart, "Heart", Layout::Stretch());
    UiKit::IconLabel(beat, "Icon", UiIcons::HEART, 70.0f, UiColors::WHITE);
    beat.AddComponent<HeartbeatAnimation>();
    UiKit::ButtonParts revive = UiKit::Button(second, "AdButton", "REVIVE", UiColors::GREEN,
                                              Layout::At(Anchor::BOTTOM, {0.0f, 0.0f}, MAIN_BUTTON_SIZE).WithPivot(Anchor::BOTTOM),
                                              UiIcons::FILM);
    revive.animation.importance = AnimatedUiElement::Importance::HIGH;
    UiKit::OnClick(revive.button, menu, &FailMenu::OnAdButtonPressed);

    // Belongs to the root and not to the second chance, and is anchored to the screen's bottom, so
    // it can stay when that offer is gone.
    engine::Button& decline = TextButton(root, "DeclineButton", "Tap to restart",
                                         Layout::At(Anchor::BOTTOM, {0.0f, 170.0f}, {440.0f, 80.0f}));
    UiKit::OnClick(decline, menu, &FailMenu::OnRestartPressed);
    return menu;
}

// Builds the win screen with all its possible parts at once: the bonus for a perfect level, the
// reward and next buttons and three offer cards. None of them is hidden here, though several share
// a place, so the choice of what shows belongs to a later step.
WinMenu& BuildWinMenu(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    WinMenu& menu = UiKit::Element<WinMenu>(canvas, "WinMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    UiKit::Dim(root, "Background", DIM_LIGHT);
    // Light rays turning slowly behind the ribbon.
    engine::SceneObject& rays = UiKit::Node(root, "Rays", Layout::Centered({620.0f, 620.0f}, {0.0f, BANNER_Y - 10.0f}));
    UiKit::Disc(rays, "Glow", Layout::Stretch(), Color(1.0f, 0.95f, 0.7f, 0.18f));
    // Each bar runs through the centre and sticks out on both sides, so six bars at steps of 30
    // degrees, from 0 to 150, make twelve evenly spaced rays.
    for (int i = 0; i < 6; ++i) {
        engine::SceneObject& ray = UiKit::Node(rays, "Ray" + std::to_string(i), Layout::Centered({46.0f, 600.0f}));
        ray.GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, 30.0f * static_cast<float>(i)));
        ray.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 0.85f, 0.10f);
        ray.GetComponent<engine::Image>()->raycastTarget = false;
    }
    // One component on the parent turns the glow and the bars together, so their spacing never
    // drifts.
    rays.AddComponent<RotatingUiElement>()->period = 16.0f;
    // Follows the rays so that the ribbon covers their middle.
    Banner(root, UiColors::Signature(), "Level\nComplete");

    engine::SceneObject& perfect = UiKit::Node(root, "Perfect", Layout::Centered({300.0f, 110.0f}, {0.0f, BANNER_Y - 170.0f}));
    perfect.AddComponent<engine::CanvasGroup>();
    perfect.AddComponent<AnimatedUiElement>();
    ShadowedLabel(perfect, "Title", "PERFECT!", 52.0f, Layout::At(Anchor::TOP, {0.0f, 0.0f}, {300.0f, 60.0f}).WithPivot(Anchor::TOP),
                  UiColors::GOLD);
    // The reward has a group inside the outer one, so the gems can fade while the title stays, and
    // both still fade with the whole.
    engine::SceneObject& perfectReward = UiKit::Node(perfect, "Reward", Layout::At(Anchor::BOTTOM, {0.0f, 0.0f}, {150.0f, 44.0f}).WithPivot(Anchor::BOTTOM));
    perfectReward.AddComponent<engine::CanvasGroup>();
    // Shown with a plus sign because the number is an addition and not a total; "+0" replaces the
    // helper's starting text.
    GemCount(perfectReward, 34.0f, UiColors::TEXT_LIGHT).text = "+0";

    // The caption is just the number of gems, with the gem icon beside it.
    UiKit::ButtonParts reward = UiKit::Button(root, "RewardButton", "0", UiColors::GREEN,
                                              Layout::Centered(MAIN_BUTTON_SIZE, {0.0f, MAIN_BUTTON_Y}), UiIcons::GEM);
    reward.object.AddComponent<engine::CanvasGroup>();
    reward.animation.importance = AnimatedUiElement::Importance::HIGH;
    UiKit::OnClick(reward.button, menu, &WinMenu::OnGetRewardsPressed);

    // Shares size and position with the reward button and is drawn over it, so one has to be
    // hidden while the other is in use.
    UiKit::ButtonParts next = UiKit::Button(root, "NextButton", "NEXT", UiColors::Signature(),
                                            Layout::Centered(MAIN_BUTTON_SIZE, {0.0f, MAIN_BUTTON_Y}), UiIcons::PLAY);
    next.object.AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(next.button, menu, &WinMenu::OnNextPressed);

    UiKit::Box skin = OfferCard(root, "SkinOffer", "New skin!", "A fresh look for your hole is waiting.");
    // The two buttons differ in width and so are not placed evenly: this one spans -10 to 190 and
    // the other -200 to -40 around the card's centre. That leaves 30 units between them and keeps
    // the pair near the middle.
    UiKit::ButtonParts skinYes = UiKit::Button(skin.object, "AcceptButton", "SHOW", UiColors::PURPLE,
                                               Layout::At(Anchor::BOTTOM, {90.0f, 28.0f}, {200.0f, 90.0f}).WithPivot(Anchor::BOTTOM),
                                               UiIcons::PAINT_BRUSH);
    UiKit::OnClick(skinYes.button, menu, &WinMenu::OnSkinOfferAccepted);
    UiKit::ButtonParts skinNo = UiKit::Button(skin.object, "DeclineButton", "LATER", UiColors::GREY,
                                              Layout::At(Anchor::BOTTOM, {-120.0f, 28.0f}, {160.0f, 90.0f}).WithPivot(Anchor::BOTTOM));
    UiKit::OnClick(skinNo.button, menu, &WinMenu::OnSkinOfferDeclined);

    UiKit::Box chest = OfferCard(root, "ChestRoomOffer", "Chest room!", "Three keys found: open your chests.");
    engine::SceneObject& chestKeys = UiKit::Node(chest.object, "Keys", Layout::At(Anchor::TOP, {0.0f, -26.0f}, {150.0f, 44.0f}));
    // The centres 25, 75 and 125 divide the 150 unit row evenly, matching the spacing of the keys
    // in the HUD.
    for (int i = 0; i < 3; ++i)
        UiKit::IconLabel(chestKeys, "Key" + std::to_string(i + 1), UiIcons::KEY, 36.0f, UiColors::GOLD,
                         Layout::At(Anchor::LEFT, {25.0f + 50.0f * static_cast<float>(i), 0.0f}, {44.0f, 44.0f}).WithPivot(Anchor::CENTER));
    // The row of keys takes the place the title normally has, at -26, so title and line move down
    // to -76 and -122.
    chest.object.Find("Title")->GetComponent<engine::RectTransform>()->anchoredPosition = Vec2(0.0f, -76.0f);
    chest.object.Find("Line")->GetComponent<engine::RectTransform>()->anchoredPosition = Vec2(0.0f, -122.0f);
    UiKit::ButtonParts open = UiKit::Button(chest.object, "OpenButton", "OPEN", UiColors::GOLD,
                                            Layout::At(Anchor::BOTTOM, {0.0f, 24.0f}, {260.0f, 90.0f}).WithPivot(Anchor::BOTTOM),
                                            UiIcons::KEY);
    open.animation.importance = AnimatedUiElement::Importance::SUPER;
    UiKit::OnClick(open.button, menu, &WinMenu::OnChestRoomButtonPressed);

    // The social offer sits above the next button; its reward badge ("Reward", flown away once the
    // player follows) is built last so that it lies over the card's corner.
    const std::string socialReward = std::to_string(WinMenu::SOCIAL_REWARD);
    UiKit::Box social = OfferCard(root, "InstagramOffer", "Follow us!", "Get " + socialReward + " gems when you follow us.");
    // Raised by 85 to a centre of -65 and cut to 250 units in height, the card ends at -190. The
    // next button starts at -242, so 52 units stay free and both can be used at the same time.
    social.object.GetComponent<engine::RectTransform>()->anchoredPosition = Vec2(0.0f, OFFER_Y + 85.0f);
    social.object.GetComponent<engine::RectTransform>()->sizeDelta = Vec2(OFFER_SIZE.x, 250.0f);
    // The card is 20 units lower than usual, so the line's box shrinks from 70 to 44 units, which
    // is enough for one row, to stay off the button.
    social.object.Find("Line")->GetComponent<engine::RectTransform>()->sizeDelta = Vec2(OFFER_SIZE.x - 60.0f, 44.0f);
    UiKit::ButtonParts follow = UiKit::Button(social.object, "FollowButton", "FOLLOW", UiColors::PURPLE,
                                              Layout::At(Anchor::BOTTOM, {0.0f, 24.0f}, {260.0f, 90.0f}).WithPivot(Anchor::BOTTOM),
                                              UiIcons::INSTAGRAM);
    // The name is WinMenu's own constant, so building and looking up the badge cannot drift apart.
    engine::SceneObject& rewardBadge = UiKit::Node(social.object, WinMenu::SOCIAL_REWARD_BADGE,
                                                   Layout::At(Anchor::TOP_RIGHT, {-10.0f, 10.0f}, {124.0f, 56.0f}));
    rewardBadge.AddComponent<AnimatedUiElement>();
    UiKit::Panel(rewardBadge, "Pill", Layout::Stretch(), UiColors::ORANGE, true, false, 4.0f);
    // The same string appears in the card's sentence above, so both show one amount when the
    // constant changes.
    GemCount(rewardBadge, 30.0f, UiColors::TEXT_LIGHT).text = "+" + socialReward;
    UiKit::OnClick(follow.button, menu, &WinMenu::OnInstagramOfferAccepted);
    return menu;
}

BonusWinMenu& BuildBonusWinMenu(engine::SceneObject& canvas) {
    BuildBatch batch(canvas.GetWorld());
    BonusWinMenu& menu = UiKit::Element<BonusWinMenu>(canvas, "BonusWinMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    UiKit::Dim(root, "Background", DIM_LIGHT);
    engine::SceneObject& banner = Banner(root, UiColors::PURPLE, "Bonus\nComplete");
    // The shared helper makes a ribbon without a group, so a screen that fades its ribbon adds one
    // itself.
    banner.AddComponent<engine::CanvasGroup>();
    // A bonus round shows no level number. The badge is switched off and not left out, because the
    // helper always builds it; the path must match the names used there.
    if (engine::SceneObject* badge = banner.Find("Texts/LevelBadge")) badge->SetActive(false);

    UiKit::Box collected = UiKit::Panel(root, "CollectedGroup", Layout::Centered({380.0f, 170.0f}, {0.0f, 60.0f}));
    collected.object.AddComponent<engine::CanvasGroup>();
    collected.object.AddComponent<AnimatedUiElement>();
    UiKit::Label(collected.object, "Title", "Gems collected", 30.0f, UiColors::TEXT_MUTED, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::TOP, {0.0f, -22.0f}, {340.0f, 40.0f}))
        .wrap = false;
    // At font size 60 the number starts at 93 of the 200 units. It does not wrap, so a long count
    // runs on to the right instead of breaking.
    engine::SceneObject& gems = UiKit::Node(collected.object, "GemGroup", Layout::At(Anchor::BOTTOM, {0.0f, 26.0f}, {200.0f, 80.0f}).WithPivot(Anchor::BOTTOM));
    GemCount(gems, 60.0f, UiColors::TEXT_DARK);

    // 40 units wider than the usual main button and 80 higher, with its centre at -220, so its
    // lower edge is at -278 and the text button has room below.
    UiKit::ButtonParts claim = UiKit::Button(root, "ClaimButton", "CLAIM x5", UiColors::GREEN,
                                             Layout::Centered(MAIN_BUTTON_SIZE + Vec2(40.0f, 0.0f), {0.0f, MAIN_BUTTON_Y + 80.0f}),
                                             UiIcons::FILM);
    claim.object.AddComponent<engine::CanvasGroup>();
    claim.object.AddComponent<AdIcon>();
    claim.animation.importance = AnimatedUiElement::Importance::SUPER;
    UiKit::OnClick(claim.button, menu, &BonusWinMenu::OnClaimPressed);

    // Anchored to the bottom edge while the claim button is placed from the centre, so the
    // distance between the two grows on a taller screen.
    engine::Button& noThanks = TextButton(root, "NoThanksButton", "No thanks", Layout::At(Anchor::BOTTOM, {0.0f, 220.0f}, {360.0f, 80.0f}));
    // TextButton adds no group, and this button needs one to fade by itself.
    noThanks.GetSceneObject().AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(noThanks, menu, &BonusWinMenu::OnNoThanksPressed);
    return menu;
}

// ---- effects --------------------------------------------------------------------------------------

InventoryEffectsManager& BuildInventoryEffects(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    // The templates come first, since the manager keeps their addresses and they are instantiated
    // below. They have to stay alive and in place for as long as the manager uses them.
    const engine::Template& particleTemplate = world.CreateTemplate("GemParticleSystem", BuildGemParticles);
    const engine::Template& fieldTemplate = world.CreateTemplate("GemForceField", BuildGemForceField);
    BuildBatch batch(world);
    InventoryEffectsManager& effects = UiKit::Element<InventoryEffectsManager>(canvas, "InventoryEffects");
    // Set inside the batch, so the manager already has both templates when its Awake runs.
    effects.gemParticleSystemTemplate = &particleTemplate;
    effects.gemParticleSystemForceFieldTemplate = &fieldTemplate;
    engine::SceneObject& root = effects.GetSceneObject();

    // Plain objects without rectangles: the particles move in screen space and the fields go where
    // the counters are, whatever the layout around them does.
    engine::SceneObject& systems = world.CreateObject("GemParticleSystems", &root);
    // Each of the two parents starts with one instance made from the template the manager also
    // holds, so later instances would be set up the same way.
    world.Instantiate(particleTemplate, &systems);
    engine::SceneObject& fields = world.CreateObject("GemForceFields", &root);
    world.Instantiate(fieldTemplate, &fields);

    engine::SceneObject& keyParticles = world.CreateObject("KeyParticles", &root);
    // Keys use one system built in place and not from a template. It starts slower than the gems,
    // 150 to 300 against 250 to 650, so the larger key icons stay closer together at first.
    engine::UiParticleSystem& key = *keyParticles.AddComponent<engine::UiParticleSystem>();
    key.color = UiColors::GOLD;
    key.startSize = KEY_PARTICLE_SIZE;
    // Shares the gems' lifetime because keys, too, must live long enough to cross the screen to
    // their counter.
    key.lifetime = GEM_PARTICLE_LIFETIME;
    key.startSpeedMin = 150.0f;
    key.startSpeedMax = 300.0f;
    engine::SceneObject& keyField = world.CreateObject("KeyForceField", &root);
    keyField.AddComponent<engine::UiForceField>()->strength = GEM_FIELD_STRENGTH;
    return effects;
}

}  // namespace blockfall
