/*
 * Builds the chest room screen in one pass: an opaque background with a floor, a bar with two
 * special reward slots, a row of keys, a grid of chests and three buttons at the bottom.
 * BuildChestRoomMenu drives the build inside a batch and calls BuildChest for each cell; that in
 * turn puts a chest together from coloured rectangles with Box and Lid. Clicks lead back to
 * ChestRoomMenu, with the chest's index where one was tapped. What can change during play is built
 * in each of its states at the same spot, so showing another state means switching objects on and
 * off and not rebuilding.
 */
#include "src/ui/layouts/ChestRoomLayout.h"

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/features/chestroom/ChestRoomChestController.h"
#include "src/features/chestroom/ChestRoomMenu.h"
#include "src/features/chestroom/ChestRoomSpecialRewardController.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Vec2;
using Anchor = UiKit::Anchor;
using Layout = UiKit::Layout;

// Canvas units of the 576 x 1280 reference screen, from its centre.
constexpr float CELL = 178.0f;
// 14 less than CELL, which is the gap left between neighbouring chests.
constexpr float CHEST_SIZE = 164.0f;
// Rows lie one CELL apart around this height: 108, -70 and -248 from the screen's centre.
constexpr float GRID_Y = -70.0f;  // the middle row
constexpr Color BACKGROUND{0.17f, 0.11f, 0.30f, 1.0f};
constexpr Color FLOOR{0.24f, 0.16f, 0.40f, 1.0f};
constexpr Color SLOT{0.30f, 0.21f, 0.48f, 1.0f};
constexpr Color WOOD{0.58f, 0.33f, 0.15f, 1.0f};
constexpr Color WOOD_LIGHT{0.72f, 0.43f, 0.20f, 1.0f};
constexpr Color INSIDE{0.18f, 0.08f, 0.04f, 1.0f};
constexpr Color GOLD_BAND{1.00f, 0.80f, 0.24f, 1.0f};
constexpr Color GLOW{1.00f, 0.88f, 0.40f, 0.45f};
constexpr Color SPECIAL_GLOW{0.80f, 0.50f, 1.00f, 0.55f};
constexpr Color GEM_COLOR{0.38f, 0.86f, 1.00f, 1.0f};
constexpr Color KEY_OFF{0.45f, 0.40f, 0.58f, 1.0f};

// One fixed set of panel options for wood, bands, slots and floor, so a change here restyles all
// of them together.
engine::Image& Rect(engine::SceneObject& parent, const char* name, const Layout& layout, Color color) {
    return UiKit::Panel(parent, name, layout, color, true, false, 0.6f).image;
}

// The chest's box with its gold band; `open` shows the dark inside instead of a lock.
void Box(engine::SceneObject& parent, bool open) {
    // The body is 84 high around -28 and reaches from -70 to 14. Both lids are 56 high around 36
    // and begin at 8, so lid and body overlap by 6 and no gap shows between them.
    Rect(parent, "Body", Layout::Centered({136.0f, 84.0f}, {0.0f, -28.0f}), WOOD);
    Rect(parent, "Band", Layout::Centered({22.0f, 84.0f}, {0.0f, -28.0f}), GOLD_BAND);
    // The dark strip spans -1 to 17, across the rim of the body at 14, and must follow the body
    // and the band to be drawn over them.
    if (open) Rect(parent, "Inside", Layout::Centered({124.0f, 18.0f}, {0.0f, 8.0f}), INSIDE);
}

// The wood stretches to its parent but the band has a fixed height of 56, the height of both nodes
// this is called on. A lid of another height needs the band changed too.
void Lid(engine::SceneObject& parent) {
    Rect(parent, "Wood", Layout::Stretch(), WOOD_LIGHT);
    Rect(parent, "Band", Layout::Centered({22.0f, 56.0f}), GOLD_BAND);
}

// Builds chest n with three siblings in drawing order: the button with the model, the effects over
// it and the reward on top. They are separate so that the button with its chest can vanish while
// glow and reward stay.
void BuildChest(engine::SceneObject& chests, ChestRoomMenu& menu, int n) {
    // The grid runs left to right, then down. n = 5 gives column 2 and row 1, hence x = 178 and y
    // = -70; n = 0 gives x = -178 and y = -70 + 178 = 108.
    const float x = (static_cast<float>(n % 3) - 1.0f) * CELL;
    const float y = GRID_Y - (static_cast<float>(n / 3) - 1.0f) * CELL;
    engine::SceneObject& chest = UiKit::Node(chests, "Chest" + std::to_string(n), Layout::Centered({CHEST_SIZE, CHEST_SIZE}, {x, y}));
    // The index is set while the caller's batch is open, so it is in place before the controller's
    // Awake runs.
    chest.AddComponent<ChestRoomChestController>()->index = n;
    Rect(chest, "Slot", Layout::Centered({CHEST_SIZE, CHEST_SIZE}), SLOT);

    engine::SceneObject& buttonObject = UiKit::Node(chest, "Button", Layout::Stretch());
    // A button needs a graphic to receive touches. This one has zero alpha, so it cannot be seen
    // but makes the whole cell respond and not just the drawn chest.
    buttonObject.AddComponent<engine::Image>()->color = Color(1.0f, 1.0f, 1.0f, 0.0f);
    engine::Button* button = buttonObject.AddComponent<engine::Button>();
    engine::Handle<ChestRoomMenu> owner(&menu);
    // The handler holds a handle and tests it, so a click without a living menu is dropped. n is
    // copied, because the parameter is gone by the time a click comes.
    button->onClick.Add([owner, n] {
        if (ChestRoomMenu* room = owner.Get()) room->OnChestClicked(n);
    });
    engine::SceneObject& model = UiKit::Node(buttonObject, "Model", Layout::Centered({150.0f, 150.0f}));
    engine::SceneObject& body = UiKit::Node(model, "Chest", Layout::Stretch());
    // "Bottom" and "Top" form the open chest, with the lid as an object of its own that can move
    // away from the box. "Closed" is a second, complete chest built over it with the same
    // measurements, so switching between the two causes no jump.
    engine::SceneObject& bottom = UiKit::Node(body, "Bottom", Layout::Stretch());
    Box(bottom, true);
    engine::SceneObject& top = UiKit::Node(body, "Top", Layout::Centered({146.0f, 56.0f}, {0.0f, 36.0f}));
    Lid(top);
    engine::SceneObject& closed = UiKit::Node(body, "Closed", Layout::Stretch());
    Box(closed, false);
    engine::SceneObject& closedLid = UiKit::Node(closed, "Lid", Layout::Centered({146.0f, 56.0f}, {0.0f, 36.0f}));
    Lid(closedLid);
    UiKit::Disc(closed, "Lock", Layout::Centered({34.0f, 34.0f}, {0.0f, 8.0f}), GOLD_BAND);
    UiKit::Disc(closed, "Keyhole", Layout::Centered({10.0f, 10.0f}, {0.0f, 10.0f}), INSIDE);
    // Centred at the same point as the lock disc, so the key appears right on the lock. It belongs
    // to the model and not to "Closed", and stays when the closed chest is hidden.
    UiKit::IconLabel(model, "Key", UiIcons::KEY, 40.0f, GOLD_BAND, Layout::Centered({48.0f, 48.0f}, {0.0f, 8.0f}));

    engine::SceneObject& effects = UiKit::Node(chest, "Effects", Layout::Stretch());
    // The glow is drawn over the chest, and its partial alpha lets the chest show through.
    UiKit::Disc(effects, "Default", Layout::Centered({CHEST_SIZE, CHEST_SIZE}), GLOW);
    engine::SceneObject& special = UiKit::Node(effects, "Special", Layout::Stretch());
    // Ten units wider than the ordinary glow, yet its 174 still fit the 178 unit cell and do not
    // spill over the neighbours.
    UiKit::Disc(special, "Glow", Layout::Centered({CHEST_SIZE + 10.0f, CHEST_SIZE + 10.0f}), SPECIAL_GLOW);
    // The stars form a small arc: x is -52, 0 and 52, and the middle one sits at 64 while the
    // outer two sit at 52.
    for (int s = 0; s < 3; ++s)
        UiKit::IconLabel(special, ("Star" + std::to_string(s)).c_str(), UiIcons::STAR, 22.0f, GOLD_BAND,
                         Layout::Centered({28.0f, 28.0f}, {-52.0f + 52.0f * static_cast<float>(s), s == 1 ? 64.0f : 52.0f}));

    // One wrapper for two kinds of reward, "Gem" and "Special". The animation on the wrapper plays
    // the same way for either.
    engine::SceneObject& reward = UiKit::Node(chest, "Reward", Layout::Stretch());
    reward.AddComponent<AnimatedUiElement>();
    engine::SceneObject& gem = UiKit::Node(reward, "Gem", Layout::Stretch());
    UiKit::IconLabel(gem, "Icon", UiIcons::GEM, 56.0f, GEM_COLOR, Layout::Centered({70.0f, 70.0f}, {0.0f, 18.0f}));
    UiKit::Label(gem, "Text", "0", 38.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Centered({150.0f, 48.0f}, {0.0f, -44.0f}))
        .wrap = false;
    UiKit::Node(reward, "Special", Layout::Centered({120.0f, 120.0f})).AddComponent<ChestRoomSpecialRewardController>();
}

// Adds a CanvasGroup if the object has none, so it can be used on an object that may already carry
// one without doubling it. It returns its argument, which lets it wrap the call that creates the
// node.
engine::SceneObject& WithGroup(engine::SceneObject& object) {
    if (!object.GetComponent<engine::CanvasGroup>()) object.AddComponent<engine::CanvasGroup>();
    return object;
}

}  // namespace

ChestRoomMenu& BuildChestRoomMenu(engine::SceneObject& canvas) {
    engine::World& world = canvas.GetWorld();
    // From here to EndBatch no Awake runs, so the menu and the chest controllers find the complete
    // tree when theirs does.
    world.BeginBatch();
    ChestRoomMenu& menu = UiKit::Element<ChestRoomMenu>(canvas, "ChestRoomMenu");
    engine::SceneObject& root = menu.GetSceneObject();
    engine::SceneObject& background = UiKit::Node(root, "Background", Layout::Stretch());
    background.AddComponent<engine::Image>()->color = BACKGROUND;
    // The height is 3 x 178 + 40 = 574. The chests cover 2 x 178 + 164 = 520 units each way, which
    // leaves a rim of 27 above and below and 20 at the sides.
    Rect(root, "Floor", Layout::Centered({560.0f, 3.0f * CELL + 40.0f}, {0.0f, GRID_Y}), FLOOR);

    // The skins on offer, under the gem counter.
    UiKit::Box bar = UiKit::Panel(root, "TopBar", Layout::At(Anchor::TOP, {0.0f, -150.0f}, {520.0f, 170.0f}), UiColors::PURPLE);
    engine::SceneObject& title = UiKit::Node(bar.object, "Title", Layout::At(Anchor::LEFT, {20.0f, 0.0f}, {200.0f, 150.0f}).WithPivot(Anchor::LEFT));
    UiKit::Label(title, "Top", "BEST", 58.0f, GOLD_BAND, engine::TextAnchor::MIDDLE_CENTER, Layout::Span({0.0f, 0.5f}, {1.0f, 1.0f}))
        .wrap = false;
    UiKit::Label(title, "Bottom", "REWARD", 40.0f, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Span({0.0f, 0.0f}, {1.0f, 0.5f}))
        .wrap = false;
    engine::SceneObject& slots = UiKit::Node(bar.object, "SpecialRewards", Layout::At(Anchor::RIGHT, {-16.0f, 0.0f}, {290.0f, 150.0f}).WithPivot(Anchor::RIGHT));
    // The nodes are named by their bare index, "0" and "1". They are centred at -70 and 72, so two
    // frames of 136 units stand 6 apart.
    for (int i = 0; i < 2; ++i) {
        engine::SceneObject& slot = UiKit::Node(slots, std::to_string(i), Layout::Centered({136.0f, 136.0f}, {-70.0f + 142.0f * static_cast<float>(i), 0.0f}));
        Rect(slot, "Frame", Layout::Stretch(), SLOT);
        UiKit::Node(slot, "ScaleSphere", Layout::Centered({112.0f, 112.0f}));
        UiKit::Node(slot, "Item", Layout::Centered({112.0f, 112.0f})).AddComponent<ChestRoomSpecialRewardController>();
    }

    // The caption and the row of keys each get a group of their own, so one can fade without the
    // other.
    engine::SceneObject& keysText = WithGroup(UiKit::Node(root, "KeysText", Layout::Centered({520.0f, 50.0f}, {0.0f, 320.0f})));
    UiKit::Label(keysText, "Text", "Open a chest with each key", 30.0f, UiColors::TEXT_LIGHT).wrap = false;
    engine::SceneObject& keys = WithGroup(UiKit::Node(root, "Keys", Layout::Centered({240.0f, 70.0f}, {0.0f, 258.0f})));
    // The start at -76 centres a row of three: -76, 0 and 76. Another number of keys would need a
    // new start and perhaps a wider row.
    for (int i = 0; i < ChestRoomMenu::KEYS_PER_SET; ++i) {
        engine::SceneObject& key = UiKit::Node(keys, "Key" + std::to_string(i), Layout::Centered({64.0f, 64.0f}, {-76.0f + 76.0f * static_cast<float>(i), 0.0f}));
        key.AddComponent<AnimatedUiElement>();
        engine::SceneObject& on = UiKit::Node(key, "Active", Layout::Stretch());
        UiKit::Disc(on, "Disc", Layout::Stretch(), UiColors::ORANGE);
        UiKit::IconLabel(on, "Icon", UiIcons::KEY, 34.0f, UiColors::WHITE);
        engine::SceneObject& off = UiKit::Node(key, "Inactive", Layout::Stretch());
        UiKit::Disc(off, "Disc", Layout::Stretch(), SLOT);
        UiKit::IconLabel(off, "Icon", UiIcons::KEY, 34.0f, KEY_OFF);
        // Each key starts lit. The unlit look fills the same rectangle, so spending a key means
        // hiding one node and showing the other.
        off.SetActive(false);
    }

    engine::SceneObject& chests = UiKit::Node(root, "Chests", Layout::Stretch());
    // n is name suffix, grid position and controller index at once, so the three stay in step.
    for (int n = 0; n < ChestRoomMenu::CHEST_COUNT; ++n) BuildChest(chests, menu, n);

    // Works out to -70 - 267 - 90 = -427. The floor ends at -357 and the 100 high refill button
    // starts at -377, so 20 units stay free between them.
    const float buttonsY = GRID_Y - 1.5f * CELL - 90.0f;
    UiKit::ButtonParts refill = UiKit::Button(root, "KeyRefillButton", "3 MORE KEYS", UiColors::GREEN,
                                              Layout::Centered({380.0f, 100.0f}, {0.0f, buttonsY}), UiIcons::FILM);
    WithGroup(refill.object);
    UiKit::OnClick(refill.button, menu, &ChestRoomMenu::OnKeyRefillButtonPressed);
    UiKit::ButtonParts noThanks = UiKit::Button(root, "NoThanksButton", "NO, THANKS", UiColors::GREY,
                                                Layout::Centered({240.0f, 70.0f}, {0.0f, buttonsY - 100.0f}));
    WithGroup(noThanks.object);
    UiKit::OnClick(noThanks.button, menu, &ChestRoomMenu::OnNoThanksButtonPressed);
    // Takes the same place as the refill button and is drawn over it, so the two are alternatives
    // and should not be active together.
    UiKit::ButtonParts next = UiKit::Button(root, "NextButton", "NEXT", UiColors::GREEN,
                                            Layout::Centered({300.0f, 100.0f}, {0.0f, buttonsY}), UiIcons::FORWARD);
    WithGroup(next.object);
    UiKit::OnClick(next.button, menu, &ChestRoomMenu::OnNextButtonPressed);
    // The three buttons start hidden, and this happens before the batch ends, so they are already
    // inactive when Awake runs. The list holds pointers because an initializer list cannot hold
    // references.
    for (engine::SceneObject* button : {&refill.object, &noThanks.object, &next.object}) button->SetActive(false);
    world.EndBatch();
    return menu;
}

}  // namespace blockfall
