/*
 * Builds the full-screen test ad from engine UI objects and runs its countdown. Open creates the
 * root object and calls Build; Update then advances the elapsed time, tells the ad when the
 * countdown ends, and may close the screen itself. Time is counted in seconds when a player can
 * click and in frames otherwise, with duration and elapsed in the same unit. Whether the screen
 * goes by Close or by OnDestroy, the closed flag lets the ending run once, and the network's
 * full-screen slot is given back if the network still exists.
 */
#include "sdk/ads/TestAdScreen.h"

#include <cmath>
#include <string>

#include "engine/platform/SdlInput.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/ads/FullScreenAd.h"
#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {
namespace {

using engine::Color;
using engine::Vec2;

constexpr float HEADLESS_FRAMES_PER_SECOND = 60.0f;  // for the countdown shown without a window
constexpr uint32_t ICON_CLOSE = 0xF00D;              // the icon font's cross
const Color DIM_COLOR{0.04f, 0.05f, 0.09f, 0.82f};
const Color CARD_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
const Color TITLE_COLOR{0.12f, 0.13f, 0.18f, 1.0f};
const Color QUIET_COLOR{0.45f, 0.47f, 0.53f, 1.0f};
const Color COUNTDOWN_COLOR{0.15f, 0.55f, 0.95f, 1.0f};
const Color BADGE_COLOR{1.0f, 0.78f, 0.18f, 1.0f};
const Color CLOSE_COLOR{0.18f, 0.19f, 0.24f, 1.0f};

// Anchor and pivot are both the centre, so positions are offsets between centres. The close
// button, 76 wide at x 190, ends at 190 + 38 = 228, just inside the card's half width of 230.
engine::SceneObject& AddRect(engine::SceneObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    engine::SceneObject& object = parent.GetWorld().CreateObject(name, &parent);
    object.AddComponent<engine::RectTransform>()->Set(Vec2(0.5f), position, size);
    object.GetComponent<engine::RectTransform>()->pivot = Vec2(0.5f);
    return object;
}

engine::Text& AddText(engine::SceneObject& parent, const std::string& name, const std::string& text, Vec2 position,
                      Vec2 size, float fontSize, Color color) {
    engine::Text* label = AddRect(parent, name, position, size).AddComponent<engine::Text>(text);
    label->fontSize = fontSize;
    label->color = color;
    label->raycastTarget = false;
    return *label;
}

engine::Image& AddPanel(engine::SceneObject& object, const std::shared_ptr<engine::Sprite>& sprite, Color color) {
    engine::Image* image = object.AddComponent<engine::Image>();
    image->sprite = sprite;
    image->type = engine::Image::Type::SLICED;
    image->color = color;
    return *image;
}

}  // namespace

TestAdScreen& TestAdScreen::Open(engine::World& world, std::shared_ptr<FullScreenAd> ad,
                                 std::weak_ptr<TestAdNetwork> network) {
    // Only a real window's input can click the close button; scripted input (tests, bots) can't.
    const bool waitsForPlayer = dynamic_cast<engine::SdlInput*>(world.GetInput().GetSource()) != nullptr;
    engine::SceneObject& root = world.CreateObject(OBJECT_NAME);
    world.DontDestroyOnLoad(root);
    root.AddComponent<engine::Canvas>()->sortingOrder = SORTING_ORDER;
    TestAdScreen* screen = root.AddComponent<TestAdScreen>(std::move(ad), std::move(network), waitsForPlayer);
    screen->Build();
    return *screen;
}

TestAdScreen::TestAdScreen(std::shared_ptr<FullScreenAd> ad, std::weak_ptr<TestAdNetwork> network,
                           bool waitsForPlayer)
    : ad(std::move(ad)), network(std::move(network)), waitsForPlayer(waitsForPlayer) {
    // The parameter has been moved from, hence this->network. If the network is gone already,
    // duration stays 0.
    if (std::shared_ptr<TestAdNetwork> net = this->network.lock())
        duration = waitsForPlayer ? net->GetSettings().countdownSeconds
                                  : static_cast<float>(net->GetSettings().headlessCountdownFrames);
}

void TestAdScreen::Build() {
    engine::SceneObject& root = GetSceneObject();
    const bool rewarded = ad->GetFormat() == FullScreenAd::Format::REWARDED;

    // The dim background takes every pointer hit: nothing under the ad can be touched.
    engine::SceneObject& dim = AddRect(root, "Background", Vec2(0.0f), Vec2(0.0f));
    dim.GetComponent<engine::RectTransform>()->Stretch();
    dim.AddComponent<engine::Image>()->color = DIM_COLOR;

    const Vec2 cardSize(460.0f, 620.0f);
    engine::SceneObject& shadow = AddRect(root, "Shadow", Vec2(0.0f, -10.0f), cardSize + Vec2(60.0f));
    AddPanel(shadow, engine::Sprite::SoftShadow(), Color(0.0f, 0.0f, 0.0f, 0.5f)).raycastTarget = false;
    engine::SceneObject& card = AddRect(root, "Card", Vec2(0.0f), cardSize);
    AddPanel(card, engine::Sprite::RoundedRectangle(), CARD_COLOR);

    engine::SceneObject& badge = AddRect(card, "Badge", Vec2(-170.0f, 270.0f), Vec2(72.0f, 40.0f));
    AddPanel(badge, engine::Sprite::RoundedRectangle(), BADGE_COLOR).raycastTarget = false;
    AddText(badge, "Text", "Ad", Vec2(0.0f), Vec2(72.0f, 40.0f), 24.0f, TITLE_COLOR);

    AddText(card, "Title", "Test Ad", Vec2(0.0f, 190.0f), Vec2(420.0f, 90.0f), 68.0f, TITLE_COLOR);
    AddText(card, "Kind", rewarded ? "Rewarded video" : "Interstitial", Vec2(0.0f, 125.0f), Vec2(420.0f, 50.0f),
            30.0f, QUIET_COLOR);
    AddText(card, "AdUnit", ad->GetAdUnitId(), Vec2(0.0f, 85.0f), Vec2(420.0f, 40.0f), 20.0f, QUIET_COLOR);
    engine::Text& countdown = AddText(card, "Countdown", "", Vec2(0.0f, -50.0f), Vec2(400.0f, 200.0f), 150.0f,
                                      COUNTDOWN_COLOR);
    countdown.wrap = false;
    countdownText = &countdown;
    hintText = &AddText(card, "Hint", "", Vec2(0.0f, -220.0f), Vec2(400.0f, 100.0f), 26.0f, QUIET_COLOR);

    engine::SceneObject& close = AddRect(card, "CloseButton", Vec2(190.0f, 270.0f), Vec2(76.0f, 76.0f));
    AddPanel(close, engine::Sprite::Circle(), CLOSE_COLOR).type = engine::Image::Type::SIMPLE;
    // The handler holds a bare this; the button sits under this component's own object and goes
    // with it.
    close.AddComponent<engine::Button>()->onClick.Add([this] { Close(); });
    engine::Icon* cross = AddRect(close, "Icon", Vec2(0.0f), Vec2(76.0f)).AddComponent<engine::Icon>(ICON_CLOSE);
    cross->fontSize = 40.0f;
    cross->raycastTarget = false;
    // Hidden until Update sees the countdown run out, so a player cannot close the ad before then.
    close.SetActive(false);
    closeButton = &close;
    ShowRemaining();
}

bool TestAdScreen::IsCloseButtonShown() const {
    const engine::SceneObject* button = closeButton.Get();
    return button && button->IsActiveSelf();
}

void TestAdScreen::Update() {
    if (closed) return;
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) return;  // the presenter removes the screen
    // Unscaled time keeps the countdown running while the game's time scale is zero; without a
    // window each Update counts as one frame.
    elapsed += waitsForPlayer ? GetWorld().GetTime().unscaledDeltaTime : 1.0f;
    // Tested before the end of the countdown, so even a long frame that jumps past the whole
    // duration still closes early. With a duration of 5 the ad closes at 2.5, and
    // OnCountdownFinished is not called, so no reward is earned.
    if (!countdownOver && net->GetSettings().showOutcome == ShowOutcome::CLOSED_EARLY && elapsed >= 0.5f * duration) {
        Close();
        return;
    }
    if (!countdownOver && elapsed >= duration) {
        // The flag makes this step run once, though elapsed goes on growing. The ad hears of the
        // end before the close button appears, so a rewarded ad has settled its reward before a
        // player can close it.
        countdownOver = true;
        ad->OnCountdownFinished();
        if (engine::SceneObject* button = closeButton.Get()) button->SetActive(true);
    }
    // Without a window nobody clicks: the ad closes itself, as a player would a moment later.
    if (countdownOver && !waitsForPlayer &&
        elapsed >= duration + static_cast<float>(net->GetSettings().headlessCloseFrames)) {
        // With a 30-frame countdown and 10 close frames this happens in the 40th Update; with 0
        // close frames, in the same Update that ends the countdown.
        Close();
        return;
    }
    ShowRemaining();
}

void TestAdScreen::ShowRemaining() {
    const bool rewarded = ad->GetFormat() == FullScreenAd::Format::REWARDED;
    float remaining = duration - elapsed;
    if (!waitsForPlayer) remaining /= HEADLESS_FRAMES_PER_SECOND;
    // Rounded up, so the last second reads 1 and not 0: 150 frames left are 2.5 seconds and show
    // as 3.
    if (engine::Text* countdown = countdownText.Get())
        countdown->text = countdownOver ? "" : std::to_string(static_cast<int>(std::ceil(std::max(remaining, 0.0f))));
    if (engine::Text* hint = hintText.Get()) {
        if (countdownOver)
            hint->text = rewarded ? "Reward earned. Close the ad to collect it." : "Close the ad to go on.";
        else
            hint->text = rewarded ? "Watch to the end to earn the reward." : "The ad can be closed soon.";
    }
}

void TestAdScreen::Close() {
    if (closed) return;
    // Set before the rest, so that the OnDestroy that follows from destroying the object returns
    // at once. The ad is told before the slot is freed, so it has finished by the time another may
    // start.
    closed = true;
    ad->OnClosed(countdownOver);
    if (std::shared_ptr<TestAdNetwork> net = network.lock()) net->EndShowing(ad.get());
    GetWorld().Destroy(&GetSceneObject());
}

void TestAdScreen::OnDestroy() {
    // Removed without a close (the SDK went away): nothing is reported.
    if (closed) return;
    closed = true;
    // Frees the slot, so another ad can be shown if the network is still running.
    if (std::shared_ptr<TestAdNetwork> net = network.lock()) net->EndShowing(ad.get());
}

}  // namespace sdk::ads
