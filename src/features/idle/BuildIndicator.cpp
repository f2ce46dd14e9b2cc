/*
 * Keeps a swinging hammer over one unit's spot on the island. SetUp looks up the unit's world
 * position once and starts Swing, Update places the whole object over that point every frame, and
 * Stop fades the object out and destroys it. Swing moves only the Hammer child, so its hops don't
 * disturb the placement.
 */
#include "src/features/idle/BuildIndicator.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/KRandom.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IslandMarker.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {

void BuildIndicator::SetUp(const std::string& unit) {
    unitId = unit;
    AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr;
    if (const AreaController::UnitController* data = area ? area->GetUnitById(unitId) : nullptr)
        worldPosition = data->GetIndicatorPosition();
    PlaceOverIsland(GetSceneObject(), worldPosition);
    StartRoutine(Swing());
}

// The world point is fixed, but Idle resizes the island camera when the screen changes, so the
// placement has to be worked out again each frame.
void BuildIndicator::Update() {
    PlaceOverIsland(GetSceneObject(), worldPosition);
}

engine::Routine BuildIndicator::Swing() {
    engine::SceneObject* hammer = GetSceneObject().Find("Hammer");
    if (!hammer) co_return;
    engine::Handle<engine::SceneObject> handle(hammer);
    for (int step = 0; step < SWING_STEPS; ++step) {
        // Even steps bring the hammer down to 0 degrees and odd ones raise it to 50, which is why
        // the knock follows the even steps. All 200 steps take 200 * 0.075 = 15 seconds; after
        // that the hammer stays raised until the object goes.
        const float target = step % 2 == 0 ? 0.0f : SWING_ANGLE;
        GetWorld()
            .Tweens()
            .To([handle] { return handle ? handle->GetTransform().GetLocalEulerAngles().z : 0.0f; },
                [handle](float z) {
                    if (handle) handle->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, z > 180.0f ? z - 360.0f : z});
                },
                target, SWING_STEP)
            .SetEase(engine::Ease::OutQuad)
            .SetUpdate(true)
            .SetTarget(hammer)
            .SetAlive([handle] { return handle.IsValid(); });
        co_await engine::WaitRealSeconds{SWING_STEP};
        // The swing goes on during the fade, but `stopped` silences its knocks.
        if (step % 2 == 0 && !stopped && AudioManager::instance)
            if (SfxManager* sfx = AudioManager::instance->Sfx())
                sfx->Play(IdleManager::SFX_GROUP, "hammer").SetPitch(KRandom::Range(0.95f, 1.05f));
        // True at steps 9, 19 and so on up to 199. The offset is set, not added to the last one,
        // so the hops never wander further than HOP on either axis.
        if (step % 10 == 9)
            if (auto* rect = handle ? handle->GetComponent<engine::RectTransform>() : nullptr)
                rect->anchoredPosition = {KRandom::Range(-HOP, HOP), KRandom::Range(-HOP, HOP)};
    }
}

void BuildIndicator::Stop() {
    // A second call would start another fade on the same group.
    if (stopped) return;
    stopped = true;
    auto* group = GetSceneObject().GetComponent<engine::CanvasGroup>();
    // A handle, because the object may be destroyed in some other way before the fade completes.
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    if (!group) {
        GetWorld().Destroy(&GetSceneObject());
        return;
    }
    engine::Handle<engine::CanvasGroup> fade(group);
    GetWorld()
        .Tweens()
        .To([fade] { return fade ? fade->alpha : 0.0f; },
            [fade](float a) {
                if (fade) fade->alpha = a;
            },
            0.0f, FADE_TIME)
        .SetUpdate(true)
        .SetTarget(group)
        .SetAlive([fade] { return fade.IsValid(); })
        .OnComplete([self] {
            if (engine::SceneObject* object = self.Get()) object->GetWorld().Destroy(object);
        });
}

}  // namespace blockfall
