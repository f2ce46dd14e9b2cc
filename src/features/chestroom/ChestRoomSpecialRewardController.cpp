/*
 * Turns a chosen object about Y. Animate picks the object and sets its starting pose; Update then
 * advances the clock and writes AngleAt for the total elapsed time, so frame errors do not add up.
 * Each write also zeroes the object's local X and Z angles.
 */
#include "src/features/chestroom/ChestRoomSpecialRewardController.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace blockfall {

void ChestRoomSpecialRewardController::Animate(ItemAnimation animation, const std::string& itemName) {
    engine::SceneObject* object = &GetSceneObject();
    if (!itemName.empty())
        if (engine::SceneObject* named = object->Find(itemName))
            object = named->GetChildCount() > 0 ? named->GetChild(0) : named;
    target = engine::Handle<engine::SceneObject>(object);
    current = animation;
    elapsed = 0.0f;
    animating = true;
    object->GetTransform().SetLocalEulerAngles({0.0f, AngleAt(animation, 0.0f), 0.0f});
}

float ChestRoomSpecialRewardController::AngleAt(ItemAnimation animation, float seconds) {
    if (animation == ItemAnimation::ROTATE) return std::fmod(seconds / ROTATE_PERIOD, 1.0f) * 360.0f;
    const float t = std::fmod(seconds, 2.0f * SWAY_DURATION) / SWAY_DURATION;  // 0..2: out, back
    // Folds the way back onto the way out: at 4.5 s t is 1.5, so x and eased are 0.5 and the angle
    // is 0.
    const float x = t < 1.0f ? t : 2.0f - t;
    const float eased = x < 0.5f ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
    return -SWAY_ANGLE + 2.0f * SWAY_ANGLE * eased;
}

void ChestRoomSpecialRewardController::Update() {
    engine::SceneObject* object = target.Get();
    if (!animating || !object) return;
    elapsed += GetWorld().GetTime().unscaledDeltaTime;
    object->GetTransform().SetLocalEulerAngles({0.0f, AngleAt(current, elapsed), 0.0f});
}

}  // namespace blockfall
