/*
 * Rounds an outline image to match a target RoundedImage, allowing for the difference in size
 * between them. Like the target, it updates at once and again a frame later, because either
 * rectangle may change with the layout.
 */
#include "src/ui/effects/RoundedOutline.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "src/ui/effects/RoundedImage.h"
#include "src/ui/effects/UiEffectMath.h"

namespace blockfall {

void RoundedOutline::Start() {
    UpdateSprite();
    StartRoutine(UpdateAfterLayout());
}

void RoundedOutline::OnEnable() {
    if (!HasStarted()) return;  // Start does the first update
    UpdateSprite();
    StartRoutine(UpdateAfterLayout());
}

engine::Routine RoundedOutline::UpdateAfterLayout() {
    co_await engine::NextFrame{};
    UpdateSprite();
}

float RoundedOutline::GetMinDimensions(const engine::RectTransform& rectangle) {
    return UiEffectMath::MinSide(&rectangle);
}

void RoundedOutline::UpdateSprite() {
    engine::Image* image = GetComponent<engine::Image>();
    if (!image) return;
    const float p = UiEffectMath::SpritePpu(*image);
    const float s = UiEffectMath::MinSide(GetComponent<engine::RectTransform>());
    // Without a target the outline rounds as a RoundedImage of roundness 1 of its own size would.
    float a = 1.0f;
    if (const RoundedImage* rounded = target.Get()) {
        const float t = UiEffectMath::MinSide(rounded->GetComponent<engine::RectTransform>());
        // Scales the target's roundness by the ratio of the smaller sides: outline 80, target 100
        // and roundness 0.5 give 0.4. An outline of 120 with roundness 1 would give 1.2 and is
        // held at 1.
        a = std::clamp(s / t * rounded->GetRoundness(), 0.0f, 1.0f);
    } else if (!targetMissingLogged) {
        targetMissingLogged = true;
        engine::Log::Warning("RoundedOutline has no target RoundedImage; rounding with roundness 1", GetName());
    }
    // MIN_LENGTH keeps a roundness of 0 from dividing by zero, and MIN_PPU keeps the multiplier
    // from sinking too low.
    const float k = 1.0f / std::max(a, UiEffectMath::MIN_LENGTH) * (p / s * UiEffectMath::CORNER_SCALE);
    UiEffectMath::SetMultiplier(*image, std::max(k, UiEffectMath::MIN_PPU) / p);
}

}  // namespace blockfall
