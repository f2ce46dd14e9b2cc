/*
 * Computes the image's pixels-per-unit multiplier from its smaller side, at once and again a frame
 * later, both on Start and on each later enable. The second pass picks up a size that the layout
 * has changed in between.
 */
#include "src/ui/effects/RoundedImage.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/effects/UiEffectMath.h"

namespace blockfall {

void RoundedImage::Start() {
    UpdateSprite();
    StartRoutine(UpdateAfterLayout());
}

void RoundedImage::OnEnable() {
    if (!HasStarted()) return;  // Start does the first update
    UpdateSprite();
    StartRoutine(UpdateAfterLayout());
}

engine::Routine RoundedImage::UpdateAfterLayout() {
    co_await engine::NextFrame{};
    UpdateSprite();
}

engine::Image* RoundedImage::FindImage() {
    engine::Image* image = GetComponent<engine::Image>();
    // UpdateSprite runs repeatedly, so the flag limits the error to one entry per component.
    if (!image && !imageMissingLogged) {
        imageMissingLogged = true;
        engine::Log::Error("RoundedImage needs an Image on its object", GetName());
    }
    return image;
}

void RoundedImage::UpdateSprite() {
    engine::Image* image = FindImage();
    if (!image) return;
    const float p = UiEffectMath::SpritePpu(*image);
    const float m = UiEffectMath::MinSide(GetComponent<engine::RectTransform>());
    // The density p cancels out unless the MIN_PPU floor applies. A smaller side of 50 with
    // roundness 0.5 gives 200 / (50 x 0.5) = 8.
    const float k = p / m * UiEffectMath::CORNER_SCALE * (1.0f / std::max(roundness, UiEffectMath::MIN_LENGTH));
    UiEffectMath::SetMultiplier(*image, std::max(k, UiEffectMath::MIN_PPU) / p);
}

float RoundedImage::GetRoundnessFromPpu(float ppu) const {
    if (ppu < UiEffectMath::MIN_PPU) return 1.0f;
    const engine::Image* image = GetComponent<engine::Image>();
    const float p = image ? UiEffectMath::SpritePpu(*image) : engine::Sprite::DEFAULT_PIXELS_PER_UNIT;
    // Inverts UpdateSprite: with density 100 and side 50, a ppu of 800 gives 800 / 400 = 2, so
    // roundness 0.5.
    const float x = ppu / (p / UiEffectMath::MinSide(GetComponent<engine::RectTransform>()) * UiEffectMath::CORNER_SCALE);
    return std::clamp(1.0f / std::max(x, UiEffectMath::MIN_LENGTH), 0.0f, 1.0f);
}

}  // namespace blockfall
