/*
 * Drives the roulette screen frame by frame: it picks the period's skins, draws a segment by
 * weight, turns the wheel to it and pays the prize. The segment is settled in Spin before the
 * wheel moves, and UpdateSpin then plays it out from elapsed time. Periods, won segments and
 * timers live in the Roulette singleton, while this class keeps the picture and the skins on
 * offer. SetupElements and SetupPrizes bring the two into step, both at OnShow and when
 * UpdateReadyWatch sees a new period open. The spinning flag ties the parts together, holding back
 * the buttons, the countdown text and the period reset until FinishSpin.
 */
#include "src/features/roulette/RouletteMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/Ease.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/Events.h"
#include "src/core/KRandom.h"
#include "src/core/Singleton.h"
#include "src/core/SystemClock.h"
#include "src/features/roulette/Roulette.h"
#include "src/features/roulette/RoulettePart.h"
#include "src/features/skins/SkinChallenge.h"
#include "src/features/skins/SkinsManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/platform/VibrationManager.h"
#include "src/ui/framework/UiColors.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "RouletteMenu";
constexpr const char* AD_ZONE = "roulette";
// The paths are looked up by name under the menu's own object at each use. Where an object is not
// found the step is skipped without a message, so a rename in the scene has to be repeated here.
constexpr const char* ROTARY_PATH = "Roulette/Parts";
constexpr const char* EFFECTS_PATH = "Roulette/Effects";
constexpr const char* HALO_PATH = "Roulette/Base/ParticleSystem";
constexpr const char* SPIN_BUTTON_PATH = "Buttons/SpinButton";
constexpr const char* EXTRA_SPIN_BUTTON_PATH = "Buttons/ExtraSpinButton";
constexpr const char* TIME_PATH = "Time";
constexpr const char* BACK_BUTTON_PATH = "TopBar/BackButton";
constexpr float HALO_EMISSION = 14.0f;        // halo particles per second while shown
constexpr float HALO_RADIUS = 262.0f;         // canvas units from the wheel's centre
constexpr float HALO_FADE_LIFETIME = 0.1f;    // seconds left to every halo particle at hiding
// A quarter turn, so four steps bring the hand round once.
constexpr float CLOCK_HAND_STEP = -90.0f;     // degrees about Z per clock step
constexpr float CLOCK_HAND_EASE_SECONDS = 0.4f;
constexpr uint64_t HALO_SEED = 9091;          // the halo's points only change the picture

// fmod keeps the sign of its input, hence the added turn: -945 gives -225 and then 135. A tiny
// negative remainder plus 360 can round to exactly 360, which the last line turns into 0 to keep
// the range half open.
float NormalizedDegrees(float angle) {
    float value = std::fmod(angle, 360.0f);
    if (value < 0.0f) value += 360.0f;
    return value >= 360.0f ? 0.0f : value;
}

// Out-elastic with the clock's overshoot of AMPLITUDE.
float OutElastic(float t) {
    constexpr float AMPLITUDE = 1.075f;
    constexpr float PERIOD = 0.3f;
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The phase shift that makes the sine term exactly -1 at t = 0, so the curve leaves from 0
    // without a jump. At t = 1 the wave has shrunk to about a thousandth, and the early return
    // above gives an exact 1.
    const float s = PERIOD / (2.0f * 3.14159265f) * std::asin(1.0f / AMPLITUDE);
    return AMPLITUDE * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * 3.14159265f) / PERIOD) + 1.0f;
}

// One generator kept between calls, so the points go on along a single sequence instead of
// repeating the first one. The halo thereby takes no numbers from the draw that picks the prize.
KRandom::Generator& HaloRandom() {
    static KRandom::Generator generator(HALO_SEED);
    return generator;
}

}  // namespace

RouletteMenu::~RouletteMenu() { Singleton::ClearInstance(this); }

void RouletteMenu::Awake() { Singleton::SetInstance(this); }

// ---- the period's wheel ------------------------------------------------------------------------------

std::vector<RouletteMenu::SkinPrize> RouletteMenu::GetRandomLockedSkins(int count, int seed) {
    std::vector<SkinPrize> all;
    SkinsManager* skins = SkinsManager::instance;
    if (!skins || count <= 0) return {};
    for (const SkinsManager::SkinPack& pack : skins->skinPacks)
        for (const UnlockableSkin& skin : pack.skins) all.push_back({pack.id, skin});
    // Our own generator: the same period offers the same skins on every compiler and machine.
    KRandom::Shuffle(all, static_cast<uint64_t>(static_cast<uint32_t>(seed)));
    // Locked skins are picked after the whole catalogue is shuffled, so unlocking one does not
    // reorder the rest. With an order of A, B, C, D where A is unlocked, a count of 2 gives B and
    // C, and once B is unlocked too it gives C and D. The result is shorter than count when too
    // few skins are locked.
    std::vector<SkinPrize> locked;
    for (const SkinPrize& prize : all) {
        if (static_cast<int>(locked.size()) >= count) break;
        if (prize.skin.locked) locked.push_back(prize);
    }
    return locked;
}

// A fresh generator seeded with the count makes the angle a pure function of the period. An index
// of 3 gives 3 * 45 + 22.5 = 157.5, and the half segment is what puts the pointer on a border
// rather than on a prize.
float RouletteMenu::RestAngle(int waitCycleCount) {
    KRandom::Generator generator(static_cast<uint64_t>(static_cast<uint32_t>(waitCycleCount)));
    return static_cast<float>(generator.Index(8)) * SEGMENT_DEGREES + SEGMENT_DEGREES * 0.5f;
}

// The result is negative, so the wheel turns towards smaller angles. Segment 3 ends at 135 - 1080
// = -945, which looks the same as 135. The shortest way is segment 7 from 0°, 765° or just over
// two turns, and the longest is segment 0 from just under 360°, almost four.
float RouletteMenu::TargetAngle(float currentAngle, int segment) {
    (void)currentAngle;  // the spin starts from the current angle taken into [0°, 360°)
    return static_cast<float>(segment) * SEGMENT_DEGREES - TURNS_DEGREES;
}

// ---- showing and hiding -----------------------------------------------------------------------------

void RouletteMenu::OnShow() {
    SetupElements();
    SetupPrizes();
    spinning = false;
    clockTimer = CLOCK_STEP_SECONDS;  // the clock shows at once
    handStepTime = 0.0f;
    blinkTimer = 0.0f;
    blinkRed = false;
    haloEmission = HALO_EMISSION;
    // Starts from the present state, so a spin that was ready before the screen opened does not
    // count as a new period in UpdateReadyWatch and the wheel is not set up a second time half a
    // second later.
    wasReady = Roulette::instance && Roulette::instance->IsReady();
    readyResetTimer = -1.0f;
    // With clockTimer already at a full step, a delta of zero is enough to make the clock tick, so
    // the text is right before the first frame's Update.
    UpdateClock(0.0f);
}

// Stopping the emission leaves the particles already out, so their remaining life is cut as well.
// The minimum shortens only the longer ones: 2 s becomes 0.1 s, while 0.04 s stays as it is.
void RouletteMenu::OnHide() {
    haloEmission = 0.0f;
    if (engine::SceneObject* halo = GetSceneObject().Find(HALO_PATH))
        if (auto* particles = halo->GetComponent<engine::UiParticleSystem>())
            for (engine::UiParticle& particle : particles->Particles())
                particle.remaining = std::min(particle.remaining, HALO_FADE_LIFETIME);
    blinkRed = false;
}

bool RouletteMenu::HandleBackButton() {
    if (!spinning) OnBackButtonPressed();
    return true;  // the device's back key is always taken here
}

// Repeats the spinning check of HandleBackButton because it is public and can be called without
// passing through there.
void RouletteMenu::OnBackButtonPressed() {
    if (spinning) return;
    if (UiManagerBase::main) UiManagerBase::main->Invoke("HideRouletteMenu");
}

void RouletteMenu::SetShown(const char* path, bool shown) {
    if (engine::SceneObject* object = GetSceneObject().Find(path)) object->SetActive(shown);
}

// The order of the children under the rotary is the segment order, so moving them in the scene
// changes which prize each one shows. Callers must expect null for an index out of range, a
// missing rotary or a child without the component.
RoulettePart* RouletteMenu::Part(int index) const {
    engine::SceneObject* rotary = GetSceneObject().Find(ROTARY_PATH);
    if (!rotary || index < 0 || index >= rotary->GetChildCount()) return nullptr;
    return rotary->GetChild(index)->GetComponent<RoulettePart>();
}

// The one place that writes wheelAngle, which keeps the field and the picture together. The angle
// is stored as given, so after a spin it may be well below zero until the next Spin normalizes it.
void RouletteMenu::SetWheelAngle(float angle) {
    wheelAngle = angle;
    if (engine::SceneObject* rotary = GetSceneObject().Find(ROTARY_PATH))
        rotary->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, angle});
}

void RouletteMenu::SetupElements() {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    SetShown(BACK_BUTTON_PATH, true);
    SetShown(TIME_PATH, true);
    // Seen ready with segments won: that period is over.
    if (roulette->GetUsedRewardsCount() > 0 && roulette->IsReady()) roulette->ResetRewards();
    // The wheel is put at a rest angle only when the cycle count differs from the one remembered.
    // Reopening the screen while they agree leaves the wheel where it stood.
    if (lastWaitCycleRotationSet != roulette->WaitCycleCount()) {
        SetWheelAngle(RestAngle(roulette->WaitCycleCount()));
        lastWaitCycleRotationSet = roulette->WaitCycleCount();
    }
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT; ++i)
        if (RoulettePart* part = Part(i)) part->SetUsed(!roulette->IsRewardAvailable(i));
    // UpdateSpin is what moves this alpha, so a spin cut off by hiding the screen could leave the
    // glow half faded without this.
    if (engine::SceneObject* effects = GetSceneObject().Find(EFFECTS_PATH))
        if (auto* group = effects->GetComponent<engine::CanvasGroup>()) group->alpha = 0.0f;
    SetupButtons();
}

// The free spin counts among the used rewards, so the limit is passed only when used is greater
// than the number of ad spins. With one ad spin allowed, 1 used still offers the extra button and
// 2 used hide both.
void RouletteMenu::SetupButtons() {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    if (roulette->IsReady()) {
        SetShown(SPIN_BUTTON_PATH, true);
        SetShown(EXTRA_SPIN_BUTTON_PATH, false);
    } else if (roulette->GetUsedRewardsCount() > roulette->MaxAdSpins()) {
        SetShown(SPIN_BUTTON_PATH, false);
        SetShown(EXTRA_SPIN_BUTTON_PATH, false);
    } else {
        SetShown(SPIN_BUTTON_PATH, false);
        SetShown(EXTRA_SPIN_BUTTON_PATH, App::AreAdsEnabled());
    }
}

void RouletteMenu::SetupPrizes() {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    const std::vector<RouletteConfig::PrizeData>& prizes = roulette->Config().prizes;
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT && i < static_cast<int>(prizes.size()); ++i)
        if (RoulettePart* part = Part(i); part && prizes[static_cast<size_t>(i)].type == RouletteConfig::PrizeType::GEM)
            part->ShowGems(prizes[static_cast<size_t>(i)].count);
    // While waiting for the next free spin the first choice stands. Choosing again would leave out
    // a skin won in this period, since it is no longer locked, and would move the others to
    // different segments.
    if (prizesChosen && !roulette->IsReady()) return;
    int skinSegments = 0;
    for (const RouletteConfig::PrizeData& prize : prizes) skinSegments += prize.type == RouletteConfig::PrizeType::SKIN;
    availableSkinPrizes = GetRandomLockedSkins(skinSegments, roulette->PeriodSeed());
    selectedSkinPrizes.clear();
    // Counts the skins handed out, not the segments, so they go to the skin segments in order.
    // With skin segments 2 and 6 and one locked skin, 2 shows the skin and 6 shows its gems.
    // Having no entry in selectedSkinPrizes is also what makes GrantPrize pay gems for 6, so the
    // display and the payment agree.
    size_t next = 0;
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT && i < static_cast<int>(prizes.size()); ++i) {
        if (prizes[static_cast<size_t>(i)].type != RouletteConfig::PrizeType::SKIN) continue;
        RoulettePart* part = Part(i);
        if (!part) continue;
        if (next < availableSkinPrizes.size()) {
            const SkinPrize& prize = availableSkinPrizes[next++];
            part->ShowSkin(prize.packId, prize.skin);
            selectedSkinPrizes[i] = prize;
        } else {
            part->ShowGems(prizes[static_cast<size_t>(i)].count);
        }
    }
    prizesChosen = true;
}

// ---- spinning ----------------------------------------------------------------------------------------

void RouletteMenu::OnSpinButtonPressed() {
    Roulette* roulette = Roulette::instance;
    if (!roulette || spinning || roulette->GetUsedRewardsCount() > 0 || !roulette->IsReady()) return;
    Spin();
    // Spin returns without starting when no segment can be drawn. The button then stays and
    // OnNormalSpin is not called, so the player does not lose the free spin.
    if (!spinning) return;
    SetShown(SPIN_BUTTON_PATH, false);
    roulette->OnNormalSpin();  // the period's timer starts at the moment of the spin
}

void RouletteMenu::OnExtraSpinButtonPressed() {
    Roulette* roulette = Roulette::instance;
    if (!roulette || spinning) return;
    const int used = roulette->GetUsedRewardsCount();
    if (used == 0 || used > roulette->MaxAdSpins() || !AdManager::instance) return;
    // The ad's callback may come after the menu is gone, so it holds a handle rather than a bare
    // pointer. It also checks spinning again, since the state may have changed while the ad was
    // showing.
    engine::Handle<RouletteMenu> self(this);
    AdManager::instance->ShowRewardedAd(AD_ZONE, [self] {
        RouletteMenu* menu = self.Get();
        if (!menu || menu->spinning) return;
        menu->SetShown(EXTRA_SPIN_BUTTON_PATH, false);
        menu->Spin();
    }, nullptr);
}

void RouletteMenu::Spin() {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    const std::vector<RouletteConfig::PrizeData>& prizes = roulette->Config().prizes;
    // Segments already won, and those past the end of a short prize list, keep a weight of 0 and
    // cannot be drawn. With eight chances of 1 and two segments won, six segments share the draw.
    std::vector<int> weights(RouletteConfig::SEGMENT_COUNT, 0);
    for (int i = 0; i < RouletteConfig::SEGMENT_COUNT && i < static_cast<int>(prizes.size()); ++i)
        weights[static_cast<size_t>(i)] = roulette->IsRewardAvailable(i) ? prizes[static_cast<size_t>(i)].chance : 0;
    const int index = KRandom::Index(std::span<const int>(weights));
    // A negative index means that no weight was positive. The error is logged once for the life of
    // this menu, as the flag is not cleared again.
    if (index < 0) {
        // Every segment that can win is won: the configuration allows more spins than it has prizes.
        if (!drawFailureReported)
            engine::Log::Error("No roulette segment is left to win in this period; check maxAdSpins against the "
                               "segments with a positive chance", LOG_TAG);
        drawFailureReported = true;
        return;
    }
    ++lastWaitCycleRotationSet;
    spinning = true;
    SetShown(BACK_BUTTON_PATH, false);
    SetShown(TIME_PATH, false);
    spinIndex = index;
    spinTime = 0.0f;
    prizeGiven = false;
    // From the wheel's angle taken into [0°, 360°): every spin makes between 2 and 4 turns.
    spinFrom = NormalizedDegrees(wheelAngle);
    spinTo = TargetAngle(spinFrom, index);
    // Shows the same picture as before, since the angle changes only by whole turns, and makes the
    // turn start exactly at spinFrom.
    SetWheelAngle(spinFrom);
}

void RouletteMenu::UpdateSpin(float delta) {
    if (!spinning) return;
    spinTime += delta;
    // Held at 1 once the turn is over, so the wheel stands still on its segment during the
    // SPIN_END_SECONDS that follow.
    const float t = std::min(spinTime / SPIN_SECONDS, 1.0f);
    SetWheelAngle(spinFrom + (spinTo - spinFrom) * engine::Evaluate(engine::Ease::InOutQuart, t));
    if (engine::SceneObject* effects = GetSceneObject().Find(EFFECTS_PATH))
        if (auto* group = effects->GetComponent<engine::CanvasGroup>()) {
            // The glow rises from 1.0 s to 2.5 s and falls until 4.0 s, so it is gone before the
            // wheel stops. At 3.25 s fadeOut is 0.5 and chooses the falling branch, while before
            // 2.5 s it is not positive and fadeIn counts.
            const float fadeIn = (spinTime - EFFECTS_DELAY_SECONDS) / EFFECTS_FADE_SECONDS;
            const float fadeOut = (spinTime - EFFECTS_DELAY_SECONDS - EFFECTS_FADE_SECONDS) / EFFECTS_FADE_SECONDS;
            group->alpha = fadeOut > 0.0f ? 1.0f - engine::Evaluate(engine::Ease::OutQuart, std::min(fadeOut, 1.0f))
                                          : engine::Evaluate(engine::Ease::InQuart, std::clamp(fadeIn, 0.0f, 1.0f));
        }
    // prizeGiven lets this run once although the condition holds for several frames. It stands
    // before the FinishSpin check, so one long frame that jumps past both times still pays first.
    if (!prizeGiven && spinTime >= SPIN_SECONDS) {
        prizeGiven = true;
        if (RoulettePart* part = Part(spinIndex)) {
            part->Flash();
            GrantPrize(*part);
        }
        // Has to come before FinishSpin, which reads the used count to decide whether to offer
        // another spin.
        if (Roulette* roulette = Roulette::instance) roulette->OnSelected(spinIndex);
        if (VibrationManager::instance) VibrationManager::instance->Heavy();
    }
    if (spinTime >= SPIN_SECONDS + SPIN_END_SECONDS) FinishSpin();
}

void RouletteMenu::GrantPrize(RoulettePart& part) {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    Prize prize;
    prize.segment = spinIndex;
    const auto chosen = selectedSkinPrizes.find(spinIndex);
    SkinsManager* skins = SkinsManager::instance;
    // Pays what SetupPrizes put on the segment, not what the configuration says, so a skin segment
    // without a skin falls through to its gems. The same happens when there is no SkinsManager.
    if (chosen != selectedSkinPrizes.end() && skins) {
        prize.skin = true;
        prize.skinId = chosen->second.skin.id;
        // The challenge gets its progress before the skin is put on, so the skin is not made
        // current while still waiting for it.
        if (SkinChallenge* challenge = skins->FindChallenge(chosen->second.packId, chosen->second.skin.id))
            challenge->SetProgress(1);
        skins->SetCurrentSkin(chosen->second.packId, chosen->second.skin.id);
        if (engine::SceneObject* effect = GetSceneObject().Find("Roulette/Effects/SkinEffect"))
            if (auto* particles = effect->GetComponent<engine::UiParticleSystem>())
                particles->Emit(part.SkinScreenPosition(), SKIN_EFFECT_PARTICLES);
    } else {
        const std::vector<RouletteConfig::PrizeData>& prizes = roulette->Config().prizes;
        const int count = spinIndex < static_cast<int>(prizes.size()) ? prizes[static_cast<size_t>(spinIndex)].count : 0;
        prize.gems = count;
        if (EventManager* events = EventManager::instance) {
            // The division is whole: 10 gems pass 3 to the particle event, and fewer than 3 gems
            // pass 0. The full count is added by the separate event below.
            events->Call(Events::UI::AddGemParticlesWorld(engine::Vec3(part.GemIconScreenPosition(), 0.0f), count / 3));
            events->Call(Events::Progression::AddGems(count));
        }
        Analytics::OnEarnGems(count, Analytics::GemSource::ROULETTE);
    }
    lastPrize = prize;
}

void RouletteMenu::FinishSpin() {
    spinning = false;
    SetShown(BACK_BUTTON_PATH, true);
    SetShown(TIME_PATH, true);
    // The countdown text stood still during the spin. A full step makes UpdateClock, which runs
    // after UpdateSpin in the same frame, write it at once.
    clockTimer = CLOCK_STEP_SECONDS;
    Roulette* roulette = Roulette::instance;
    if (roulette && roulette->GetUsedRewardsCount() <= roulette->MaxAdSpins() && App::AreAdsEnabled())
        SetShown(EXTRA_SPIN_BUTTON_PATH, true);
}

// ---- the clock, the ready watch and the halo --------------------------------------------------------

void RouletteMenu::SetClockText(const std::string& text, engine::Color color) {
    if (engine::SceneObject* object = GetSceneObject().Find("Time/Text"))
        if (auto* label = object->GetComponent<engine::Text>()) {
            label->text = text;
            label->color = color;
        }
}

// Three things run here at their own pace: the hand's eased move each frame, the blinking zeros
// while a spin is ready, and the step once a second that refreshes the countdown.
void RouletteMenu::UpdateClock(float delta) {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    handStepTime += delta;
    if (engine::SceneObject* hand = GetSceneObject().Find("Time/Clock/Hand")) {
        const float t = std::min(handStepTime / CLOCK_HAND_EASE_SECONDS, 1.0f);
        hand->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, handAngle + CLOCK_HAND_STEP * OutElastic(t)});
    }
    if (roulette->IsReady()) {
        blinkTimer += delta;
        if (blinkTimer >= BLINK_SECONDS) {
            // Subtracting keeps the time beyond the half second, so the blink does not drift with
            // the frame rate.
            blinkTimer -= BLINK_SECONDS;
            blinkRed = !blinkRed;
        }
        SetClockText("00:00:00", blinkRed ? CLOCK_BLINK_COLOR : UiColors::WHITE);
    }
    clockTimer += delta;
    if (clockTimer < CLOCK_STEP_SECONDS) return;
    // A frame of 3.2 s makes one step and leaves 0.2 s, instead of several steps run in a row to
    // catch up.
    clockTimer = std::fmod(clockTimer, CLOCK_STEP_SECONDS);
    // The ease takes 0.4 s of the 1 s step, so by now the hand normally rests a full step past
    // handAngle. Moving the base there and restarting the ease therefore shows no jump.
    handAngle += CLOCK_HAND_STEP;
    handStepTime = 0.0f;
    if (roulette->IsReady() || spinning) return;
    blinkRed = false;
    blinkTimer = 0.0f;
    SetClockText(Roulette::FormatWait(roulette->NextTime() - SystemClock::Current().LocalNow()), UiColors::WHITE);
}

void RouletteMenu::UpdateReadyWatch(float delta) {
    Roulette* roulette = Roulette::instance;
    if (!roulette) return;
    const bool ready = roulette->IsReady();
    // Reacts to the change from not ready to ready, not to the state, so each opening period
    // starts the delay once.
    if (ready && !wasReady) readyResetTimer = READY_RESET_DELAY_SECONDS;
    wasReady = ready;
    // The delay stands still during a spin. If a period opens 4 s into a spin, the spin ends at
    // 5.5 s and the wheel is reset at about 6 s, so the prize is paid from the old set of skins.
    if (readyResetTimer < 0.0f || spinning) return;
    readyResetTimer -= delta;
    if (readyResetTimer > 0.0f) return;
    readyResetTimer = -1.0f;
    // A new period opened while the screen is up: the wheel starts over with its new skins.
    roulette->ResetRewards();
    // -1 matches no cycle count from 0 up, so SetupElements gives the wheel a new rest angle.
    // Clearing prizesChosen likewise gets SetupPrizes past its early return.
    lastWaitCycleRotationSet = -1;
    prizesChosen = false;
    selectedSkinPrizes.clear();
    SetupElements();
    SetupPrizes();
}

void RouletteMenu::UpdateHalo(float delta) {
    engine::SceneObject* halo = GetSceneObject().Find(HALO_PATH);
    auto* particles = halo ? halo->GetComponent<engine::UiParticleSystem>() : nullptr;
    if (!particles || haloEmission <= 0.0f) return;
    // The timer counts particles, not seconds. At 60 frames a second each frame adds about 0.23,
    // so one comes out every four or five frames, and a frame of 0.5 s brings about 7 through the
    // loop.
    haloTimer += delta * haloEmission;
    const engine::Vec2 centre(halo->GetTransform().GetPosition());
    // The radius is in canvas units and the emission point is not, so the halo's overall scale
    // converts it: at a scale of 0.5 the ring lies 131 from the centre.
    const float scale = halo->GetTransform().GetLossyScale().x;
    while (haloTimer >= 1.0f) {
        haloTimer -= 1.0f;
        const float angle = HaloRandom().Range(0.0f, 6.2831853f);
        particles->Emit(centre + engine::Vec2(std::cos(angle), std::sin(angle)) * HALO_RADIUS * scale, 1);
    }
}

void RouletteMenu::Update() {
    // Unscaled time keeps the wheel and the clock moving when the game's time scale is slowed or
    // stopped.
    const float delta = GetWorld().GetTime().unscaledDeltaTime;
    UpdateSpin(delta);
    UpdateClock(delta);
    UpdateReadyWatch(delta);
    UpdateHalo(delta);
}

}  // namespace blockfall
