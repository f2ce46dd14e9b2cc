/*
 * Builds the roulette screen: a RouletteMenu with a dimmed background, a top bar, the wheel, the
 * clock panel and the spin buttons. Under "Roulette" the parts that turn, segments and spokes, are
 * kept in "Parts", apart from the rim, hub, effects and pointer, which stand still around them.
 * Siblings are drawn in the order they are made, so the wheel is stacked from its shadow up to the
 * pointer. The button clicks go to the menu, while prizes and times get placeholder texts here.
 */
#include "src/ui/layouts/RouletteLayout.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/features/roulette/RouletteConfig.h"
#include "src/features/roulette/RouletteMenu.h"
#include "src/features/roulette/RoulettePart.h"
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
constexpr float WHEEL_SIZE = 470.0f;
constexpr float RIM_SIZE = 524.0f;
constexpr float WHEEL_Y = 60.0f;          // the wheel's centre above the screen's
constexpr float PRIZE_RADIUS = 150.0f;    // from the centre to a prize's middle
constexpr float HUB_SIZE = 96.0f;
constexpr int RIM_LIGHTS = 16;
constexpr uint32_t CARET_DOWN = 0xF0D7;
// Entry i colours segment i, clockwise from the top. The array takes its size from SEGMENT_COUNT,
// so a surplus colour fails to compile, while a missing one would silently get Color's default.
constexpr std::array<Color, RouletteConfig::SEGMENT_COUNT> SEGMENT_COLORS{{
    {0.98f, 0.36f, 0.40f, 1.0f},  // red
    {1.00f, 0.66f, 0.20f, 1.0f},  // orange
    {0.99f, 0.84f, 0.25f, 1.0f},  // yellow
    {0.36f, 0.82f, 0.45f, 1.0f},  // green
    {0.24f, 0.78f, 0.90f, 1.0f},  // cyan
    {0.33f, 0.53f, 0.96f, 1.0f},  // blue
    {0.60f, 0.42f, 0.95f, 1.0f},  // purple
    {0.95f, 0.42f, 0.78f, 1.0f},  // pink
}};
constexpr Color RIM_COLOR{0.98f, 0.74f, 0.18f, 1.0f};
constexpr Color RIM_DARK{0.55f, 0.28f, 0.10f, 1.0f};
constexpr Color LIGHT_COLOR{1.0f, 0.98f, 0.86f, 1.0f};
constexpr Color GEM_COLOR{0.38f, 0.86f, 1.00f, 1.0f};
constexpr Color PRIZE_TEXT{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color DIVIDER_COLOR{1.0f, 1.0f, 1.0f, 0.85f};
constexpr Color HALO_COLOR{1.0f, 0.90f, 0.45f, 0.9f};
constexpr Color TIME_PANEL{0.13f, 0.15f, 0.30f, 0.85f};

// A 45° slice of the wheel's disc centred on its parent's up direction.
engine::Image& Slice(engine::SceneObject& parent, std::string name, Color color) {
    engine::SceneObject& node = UiKit::Node(parent, std::move(name), Layout::Stretch());
    // The fill starts at the top and runs clockwise, so unrotated it would cover 0° to 45° right
    // of up. Turning it back by half a segment, 22.5° counter-clockwise, makes it cover 22.5° to
    // either side.
    node.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, RouletteMenu::SEGMENT_DEGREES * 0.5f});
    engine::Image& image = *node.AddComponent<engine::Image>();
    image.sprite = engine::Sprite::Circle();
    image.type = engine::Image::Type::FILLED;
    image.fillMethod = engine::Image::FillMethod::RADIAL_360;
    image.fillOrigin = engine::Image::ORIGIN_TOP;
    image.fillAmount = 1.0f / static_cast<float>(RouletteConfig::SEGMENT_COUNT);
    image.fillClockwise = true;
    image.color = color;
    image.raycastTarget = false;
    return image;
}

// Builds one segment upright and lets the rotation of its node carry it into place: the node fills
// the wheel and turns about its middle, so what sits PRIZE_RADIUS above the centre swings out to
// the segment. Index 2 turns by -90° and its prize lands on the right. Both kinds of prize are
// built, the gem on and the skin off. The index has to lie within the colour table.
void BuildPart(engine::SceneObject& parts, int index) {
    engine::SceneObject& part = UiKit::Node(parts, "Part" + std::to_string(index), Layout::Stretch());
    // Segment i sits i × 45° clockwise of the top, so the wheel at i × 45° brings it under the pointer.
    part.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, -RouletteMenu::SEGMENT_DEGREES * static_cast<float>(index)});
    part.AddComponent<RoulettePart>()->index = index;
    Slice(part, "Background", SEGMENT_COLORS[static_cast<size_t>(index)]);

    engine::SceneObject& gem = UiKit::Node(part, "Gem", Layout::Centered({110.0f, 120.0f}, {0.0f, PRIZE_RADIUS}));
    UiKit::IconLabel(gem, "Icon", UiIcons::GEM, 44.0f, GEM_COLOR, Layout::At(Anchor::TOP, {0.0f, -4.0f}, {60.0f, 56.0f}));
    engine::Text& count = UiKit::Label(gem, "Count", "0", 36.0f, PRIZE_TEXT, engine::TextAnchor::MIDDLE_CENTER,
                                       Layout::At(Anchor::BOTTOM, {0.0f, 10.0f}, {110.0f, 48.0f}));
    count.wrap = false;

    engine::SceneObject& skin = UiKit::Node(part, "Skin", Layout::Centered({110.0f, 110.0f}, {0.0f, PRIZE_RADIUS - 6.0f}));
    UiKit::Disc(skin, "Glow", Layout::Centered({96.0f, 96.0f}), Color(1.0f, 1.0f, 1.0f, 0.55f));
    UiKit::Node(skin, "SkinScaleHelper", Layout::Centered({84.0f, 84.0f}));
    UiKit::Node(skin, "Item", Layout::Centered({84.0f, 84.0f}));
    UiKit::Label(skin, "Label", "SKIN", 22.0f, PRIZE_TEXT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::BOTTOM, {0.0f, -22.0f}, {110.0f, 30.0f}))
        .wrap = false;
    skin.SetActive(false);

    // Same shape as the background and added last, so once active it covers the segment together
    // with its prize.
    engine::Image& used = Slice(part, "UsedOverlay", RoulettePart::USED_COLOR);
    used.GetSceneObject().SetActive(false);
}

}  // namespace

RouletteMenu& BuildRouletteMenu(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    world.BeginBatch();
    // The menu component comes before its children because the buttons below bind their clicks to
    // it. The batch is open across the whole build and needs its EndBatch on any way out.
    RouletteMenu& menu = UiKit::Element<RouletteMenu>(canvas, "RouletteMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    UiKit::Dim(root, "Background", Color(0.08f, 0.06f, 0.20f, 0.86f));

    engine::SceneObject& top = UiKit::Node(root, "TopBar", Layout::TopBand(120.0f, 150.0f));
    top.AddComponent<SafeAreaUiElement>();
    UiKit::ButtonParts back = UiKit::Button(top, "BackButton", "", UiColors::Signature(),
                                            Layout::At(Anchor::LEFT, {24.0f, 0.0f}, {84.0f, 84.0f}).WithPivot(Anchor::LEFT),
                                            UiIcons::ARROW_LEFT);
    UiKit::OnClick(back.button, menu, &RouletteMenu::OnBackButtonPressed);
    // Title, clock and buttons are placed from the wheel's centre and radius, so they move along
    // when WHEEL_Y or RIM_SIZE changes. Here 60 + 262 + 90 = 412 above the screen's centre.
    UiKit::Box ribbon = UiKit::Panel(root, "Title", Layout::At(Anchor::CENTER, {0.0f, WHEEL_Y + RIM_SIZE * 0.5f + 90.0f}, {360.0f, 84.0f}),
                                     UiColors::PURPLE, true, true, 2.0f);
    UiKit::Label(ribbon.object, "Text", "LUCKY SPIN", 40.0f, UiColors::TEXT_LIGHT).wrap = false;

    engine::SceneObject& wheel = UiKit::Node(root, "Roulette", Layout::Centered({RIM_SIZE, RIM_SIZE}, {0.0f, WHEEL_Y}));
    wheel.AddComponent<engine::CanvasGroup>();
    wheel.AddComponent<AnimatedUiElement>();
    // Base is a sibling of Parts and not its parent, so the rim and its lights stand still while
    // the segments turn.
    engine::SceneObject& base = UiKit::Node(wheel, "Base", Layout::Stretch());
    // The discs are stacked from the largest to the smallest, each leaving the outer ring of the
    // one before in view; another order would hide the smaller ones.
    UiKit::Disc(base, "Shadow", Layout::Centered({RIM_SIZE + 24.0f, RIM_SIZE + 24.0f}, {0.0f, -10.0f}), UiColors::SHADOW);
    UiKit::Disc(base, "RimOuter", Layout::Centered({RIM_SIZE, RIM_SIZE}), RIM_DARK);
    UiKit::Disc(base, "Rim", Layout::Centered({RIM_SIZE - 10.0f, RIM_SIZE - 10.0f}), RIM_COLOR);
    UiKit::Disc(base, "Inner", Layout::Centered({WHEEL_SIZE + 8.0f, WHEEL_SIZE + 8.0f}), RIM_DARK);
    for (int i = 0; i < RIM_LIGHTS; ++i) {
        // Lights go clockwise from the top, since the sine serves x and the cosine y: light 0 is
        // at 0°, light 4 at 90° on the right.
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(RIM_LIGHTS);
        // A quarter of the two diameters' sum is the radius midway across the rim: (524 + 470) / 4
        // + 1 = 249.5. A light 13 wide then spans 243 to 256, inside the golden ring of 239 to
        // 257.
        const float radius = (RIM_SIZE + WHEEL_SIZE) * 0.25f + 1.0f;
        UiKit::Disc(base, "Light" + std::to_string(i),
                    Layout::Centered({13.0f, 13.0f}, {radius * std::sin(angle), radius * std::cos(angle)}), LIGHT_COLOR);
    }
    engine::SceneObject& halo = UiKit::Node(base, "ParticleSystem", Layout::Stretch());
    auto* haloParticles = halo.AddComponent<engine::UiParticleSystem>();
    haloParticles->color = HALO_COLOR;
    haloParticles->startSize = 12.0f;
    haloParticles->startSpeedMin = 10.0f;
    haloParticles->startSpeedMax = 40.0f;
    haloParticles->lifetime = 1.4f;
    haloParticles->shrinkOverLifetime = true;
    haloParticles->SetSeed(23);

    engine::SceneObject& parts = UiKit::Node(wheel, "Parts", Layout::Centered({WHEEL_SIZE, WHEEL_SIZE}));
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT; ++i) BuildPart(parts, i);
    // Thin white spokes between the segments turn with the wheel; after the segments, so on top of
    // them and never taken for one (segment i is the rotary's child i).
    engine::SceneObject& spokes = UiKit::Node(parts, "Spokes", Layout::Stretch());
    // The half step puts a spoke on a border rather than on a segment's middle: spoke 0 at 22.5°
    // lies between segments 0 and 7.
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT; ++i) {
        engine::SceneObject& spoke = UiKit::Node(spokes, "Spoke" + std::to_string(i), Layout::Stretch());
        spoke.GetTransform().SetLocalEulerAngles(
            {0.0f, 0.0f, RouletteMenu::SEGMENT_DEGREES * (static_cast<float>(i) + 0.5f)});
        // Pivoted at its lower end on the wheel's centre, the line is one radius long, 235 units,
        // and so reaches the wheel's edge.
        UiKit::Node(spoke, "Line", Layout::At(Anchor::CENTER, {0.0f, 0.0f}, {4.0f, WHEEL_SIZE * 0.5f}).WithPivot(Anchor::BOTTOM))
            .AddComponent<engine::Image>()
            ->color = DIVIDER_COLOR;
    }

    UiKit::Disc(wheel, "HubRing", Layout::Centered({HUB_SIZE + 14.0f, HUB_SIZE + 14.0f}), RIM_DARK);
    UiKit::Disc(wheel, "Hub", Layout::Centered({HUB_SIZE, HUB_SIZE}), RIM_COLOR);
    UiKit::IconLabel(wheel, "HubStar", UiIcons::STAR, 46.0f, UiColors::WHITE, Layout::Centered({60.0f, 60.0f}));

    engine::SceneObject& effects = UiKit::Node(wheel, "Effects", Layout::Stretch());
    // One alpha hides the glow and the skin burst together; it has to be raised before either can
    // be seen.
    effects.AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
    UiKit::Disc(effects, "Glow", Layout::Centered({RIM_SIZE + 40.0f, RIM_SIZE + 40.0f}), Color(1.0f, 0.95f, 0.6f, 0.25f))
        .GetSceneObject();
    auto* skinEffect = UiKit::Node(effects, "SkinEffect", Layout::Stretch()).AddComponent<engine::UiParticleSystem>();
    skinEffect->color = Color(1.0f, 0.86f, 0.30f, 1.0f);
    skinEffect->startSize = 16.0f;
    skinEffect->lifetime = 0.9f;
    skinEffect->shrinkOverLifetime = true;
    skinEffect->SetSeed(29);

    // The pointer hangs on the wheel's holder and not on Parts, so it keeps its place at the top
    // while the segments pass below it.
    engine::SceneObject& pointer = UiKit::Node(wheel, "Pointer", Layout::At(Anchor::TOP, {0.0f, 34.0f}, {90.0f, 90.0f}));
    UiKit::IconLabel(pointer, "Shadow", CARET_DOWN, 118.0f, RIM_DARK, Layout::Centered({90.0f, 90.0f}, {0.0f, -4.0f}));
    UiKit::IconLabel(pointer, "Arrow", CARET_DOWN, 104.0f, UiColors::RED, Layout::Centered({90.0f, 90.0f}));

    UiKit::Box time = UiKit::Panel(root, "Time", Layout::Centered({300.0f, 76.0f}, {0.0f, WHEEL_Y - RIM_SIZE * 0.5f - 70.0f}),
                                   TIME_PANEL, true, false, 2.0f);
    time.object.AddComponent<engine::CanvasGroup>();
    engine::SceneObject& clock = UiKit::Node(time.object, "Clock", Layout::At(Anchor::LEFT, {44.0f, 0.0f}, {52.0f, 52.0f}));
    UiKit::IconLabel(clock, "Face", UiIcons::CLOCK, 44.0f, UiColors::WHITE);
    // The pivot at the lower end makes a rotation sweep the hand round the clock's centre.
    engine::SceneObject& hand = UiKit::Node(clock, "Hand", Layout::Centered({4.0f, 18.0f}).WithPivot(Anchor::BOTTOM));
    hand.AddComponent<engine::Image>()->color = UiColors::GOLD;
    hand.SetActive(true);
    UiKit::Label(time.object, "Text", "00:00:00", 38.0f, UiColors::WHITE, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Stretch(80.0f, 0.0f, 14.0f, 0.0f))
        .wrap = false;

    engine::SceneObject& buttons = UiKit::Node(root, "Buttons", Layout::Centered({540.0f, 120.0f}, {0.0f, WHEEL_Y - RIM_SIZE * 0.5f - 190.0f}));
    UiKit::ButtonParts spin = UiKit::Button(buttons, "SpinButton", "SPIN", UiColors::GREEN,
                                            Layout::Centered({320.0f, 112.0f}), UiIcons::PLAY);
    spin.object.AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(spin.button, menu, &RouletteMenu::OnSpinButtonPressed);
    // Both spin buttons are centred on the same spot, so this one starts hidden and the two should
    // not be active together.
    UiKit::ButtonParts extra = UiKit::Button(buttons, "ExtraSpinButton", "SPIN AGAIN", UiColors::ORANGE,
                                             Layout::Centered({360.0f, 112.0f}), UiIcons::FILM);
    extra.object.AddComponent<engine::CanvasGroup>();
    UiKit::OnClick(extra.button, menu, &RouletteMenu::OnExtraSpinButtonPressed);
    extra.object.SetActive(false);

    world.EndBatch();
    return menu;
}

}  // namespace blockfall
