/*
 * Shows how far a unit's prize has refilled and pays it out when pressed. The start time kept by
 * IdleManager is the source: Update derives currentTime from it until the prize is ready, and
 * Refresh turns that into the flag, the ring and the ready mark. A press collects a ready prize or
 * else shows the time left. Collecting restarts the stored timer and also shows the time, which
 * two routines animate and later hide.
 */
#include "src/features/idle/PrizeIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IslandMarker.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/InventoryEffectsManager.h"

namespace blockfall {
namespace {

// Looked up on each use, with null when the island, the area or the unit is absent.
const AreaController::UnitController* UnitOf(const std::string& unitId) {
    AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr;
    return area ? area->GetUnitById(unitId) : nullptr;
}

// Seconds into the prize period on the wall clock, to the microsecond, capped at the period.
float StoredTimer(const std::string& areaId, const std::string& unitId) {
    const IdleManager::Unit* unit = IdleManager::instance ? IdleManager::instance->GetUnit(areaId, unitId) : nullptr;
    if (!unit) return 0.0f;
    const auto elapsed = SystemClock::Current().UtcNow() - unit->timerStart;
    // Whole seconds decide readiness, as GetUnitTimer counts them; the fraction only smooths the ring.
    const int64_t whole = std::chrono::floor<std::chrono::seconds>(elapsed).count();
    // Exactly the full period, so the comparison in Refresh turns ready.
    if (IdleManager::IsPrizeReady(whole)) return PrizeIndicator::REFILL_TIME;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Held just under the full period, so the fraction cannot make the prize ready ahead of the
    // whole seconds. A negative time, as after the clock is set back, becomes 0.
    return static_cast<float>(std::clamp(seconds, 0.0, static_cast<double>(PrizeIndicator::REFILL_TIME) - 1e-3));
}

}  // namespace

std::string PrizeIndicator::FormatRemaining(float time) {
    float left = REFILL_TIME - time;
    // A timer at its start drops slightly below the full period, so the first text already counts
    // down.
    if (time <= 0.0f) left = REFILL_TIME - 0.1f;
    const int total = std::max(static_cast<int>(left), 0);
    char text[32];
    // 3725 seconds left give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, shown as 01:02:05.
    // The first 0 is literal, so hours take two digits while fewer than ten remain.
    std::snprintf(text, sizeof text, "0%d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    return text;
}

void PrizeIndicator::SetUp(const std::string& unit) {
    unitId = unit;
    AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr;
    // Needed before StoredTimer, which finds the unit by area and unit id together.
    areaId = area ? area->GetId() : std::string();
    if (const AreaController::UnitController* data = UnitOf(unitId)) {
        worldPosition = data->GetIndicatorPosition();
        if (engine::SceneObject* text = GetSceneObject().Find("Text"))
            if (auto* label = text->GetComponent<engine::Text>())
                label->text = std::string("+").append(std::to_string(data->prize));
    }
    if (engine::SceneObject* time = GetSceneObject().Find("Time"))
        if (auto* group = time->GetComponent<engine::CanvasGroup>()) Ui::MakeInvisible(*group);
    // Taken from the stored start, so a marker set up again continues where the period stands.
    currentTime = StoredTimer(areaId, unitId);
    isPrizeReady = false;
    Refresh();
    // Placed now so that the marker is in position before its first Update.
    PlaceOverIsland(GetSceneObject(), worldPosition);
}

int PrizeIndicator::GetPrize() const {
    const AreaController::UnitController* data = UnitOf(unitId);
    return data ? data->prize : 0;
}

void PrizeIndicator::Update() {
    // Repeated while the prize is ready too, because the camera can be dragged under the marker.
    PlaceOverIsland(GetSceneObject(), worldPosition);
    // A ready prize stays ready until Collect clears the flag, so the timer need not be read.
    if (isPrizeReady) return;
    currentTime = StoredTimer(areaId, unitId);
    Refresh();
}

void PrizeIndicator::Refresh() {
    isPrizeReady = currentTime >= REFILL_TIME;
    if (engine::SceneObject* timer = GetSceneObject().Find("Timer"))
        if (auto* image = timer->GetComponent<engine::Image>())
            image->fillAmount = std::clamp(currentTime / REFILL_TIME, 0.0f, 1.0f);
    if (engine::SceneObject* ready = GetSceneObject().Find("Ready")) ready->SetActive(isPrizeReady);
}

void PrizeIndicator::OnPressed() {
    if (isPrizeReady)
        Collect();
    else
        ShowRemainingTime();
}

void PrizeIndicator::Collect() {
    if (!isPrizeReady) return;
    const int prize = GetPrize();
    // Timer and flag are cleared before the gems are announced, so a call back into Collect during
    // the event stops at the check above and the prize is paid once.
    currentTime = 0.0f;
    isPrizeReady = false;
    if (prize > 0 && EventManager::instance) EventManager::instance->Call(Events::Progression::AddGems(prize));
    if (InventoryEffectsManager::instance) {
        const AreaController::UnitController* data = UnitOf(unitId);
        // The effect starts at a screen position; if the unit is gone, the marker's own island
        // point is used.
        const engine::Vec2 from = IslandToScreen(data ? data->GetCenterPosition(0) : worldPosition);
        InventoryEffectsManager::instance->AddGems(engine::Vec3(from, 0.0f), GEM_PARTICLES);
    }
    // Must happen before the next Update, which would otherwise read the old start and make the
    // prize ready again.
    if (IdleManager::instance) IdleManager::instance->ResetUnitTimer(areaId, unitId);
    // Timed for one full period from now, when the next prize is due.
    if (Idle::instance)
        Idle::instance->ScheduleNotification(SystemClock::Current().UtcNow() +
                                             std::chrono::seconds(IdleManager::PRIZE_PERIOD_SECONDS));
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    Refresh();
    // currentTime is 0 here, so the text starts from the top of the countdown.
    ShowRemainingTime();
}

void PrizeIndicator::ShowRemainingTime() {
    // Gives each showing its own number. After presses 1 and 2, the first routine wakes, finds 2
    // and leaves; the second hides the time, so a new press extends the display.
    const int request = ++timeRequests;
    engine::SceneObject* time = GetSceneObject().Find("Time");
    if (!time) return;
    // A press while the time is already up renews the text and the delay without another fade-in
    // or hand routine.
    if (!timeShown) {
        timeShown = true;
        if (auto* group = time->GetComponent<engine::CanvasGroup>()) Ui::FadeIn(*group);
        StartRoutine(TurnHand());
    }
    if (engine::SceneObject* text = time->Find("Text"))
        if (auto* label = text->GetComponent<engine::Text>()) label->text = FormatRemaining(currentTime);
    StartRoutine(ShowTimeFor(request));
}

engine::Routine PrizeIndicator::TurnHand() {
    // ShowTimeFor clears the flag, and the loop ends when its current wait is over.
    while (timeShown) {
        if (engine::SceneObject* hand = GetSceneObject().Find("Time/Clock/Hand")) {
            // The tween may outlive the hand, so its callbacks go through a handle and stop
            // touching the object once it is gone.
            engine::Handle<engine::SceneObject> handle(hand);
            // Read anew on each pass; the tween then takes the hand 90 degrees below this angle, a
            // quarter turn.
            const float from = hand->GetTransform().GetLocalEulerAngles().z;
            GetWorld()
                .Tweens()
                .To([handle] { return handle ? handle->GetTransform().GetLocalEulerAngles().z : 0.0f; },
                    [handle](float z) {
                        if (handle) handle->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, z});
                    },
                    from - 90.0f, 0.6f)
                .SetEase(engine::Ease::OutElastic)
                .SetUpdate(true)
                .SetTarget(hand)
                .SetAlive([handle] { return handle.IsValid(); });
        }
        co_await engine::WaitRealSeconds{1.0f};
        // Found again after the wait, since the object may have changed meanwhile.
        if (engine::SceneObject* text = GetSceneObject().Find("Time/Text"))
            if (auto* label = text->GetComponent<engine::Text>()) label->text = FormatRemaining(currentTime);
    }
}

engine::Routine PrizeIndicator::ShowTimeFor(int request) {
    co_await engine::WaitRealSeconds{TIME_SHOWN};
    // A later request has taken over and will do the hiding itself.
    if (request != timeRequests) co_return;
    // Cleared even if the Time object is missing, so TurnHand can end and a later press can show
    // the time again.
    timeShown = false;
    if (engine::SceneObject* time = GetSceneObject().Find("Time"))
        if (auto* group = time->GetComponent<engine::CanvasGroup>()) Ui::FadeOut(*group);
}

}  // namespace blockfall
