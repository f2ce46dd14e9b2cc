/*
 * Gives the image an override sprite made here, from Start until OnDestroy. Each update discards
 * the former copy and starts again from the image's own sprite, so scales do not compound: 100
 * pixels per unit scaled by 2 and later by 3 ends at 300, not 600.
 */
#include "src/ui/effects/ImagePpuModifier.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

namespace blockfall {

void ImagePpuModifier::Start() {
    UpdateSprite();
}

void ImagePpuModifier::OnDestroy() {
    CleanUp();
}

void ImagePpuModifier::UpdateSprite() {
    // Done before the checks, so a missing image or sprite leaves no outdated override behind.
    CleanUp();
    engine::Image* image = GetComponent<engine::Image>();
    if (!image || !image->sprite) {
        engine::Log::Error("ImagePpuModifier needs an Image with a sprite", GetName());
        return;
    }
    // Same texture, rectangle, pivot and border; only the density differs.
    createdSprite = std::make_shared<engine::Sprite>(*image->sprite);
    createdSprite->name = image->sprite->name + " (ppu x" + std::to_string(ppuScale) + ")";
    createdSprite->pixelsPerUnit = image->sprite->pixelsPerUnit * ppuScale;
    image->overrideSprite = createdSprite;
}

void ImagePpuModifier::SetPpuScale(float scale) {
    ppuScale = scale;
    UpdateSprite();
}

float ImagePpuModifier::GetPpu() const {
    const engine::Image* image = GetComponent<engine::Image>();
    const float p = image && image->sprite ? image->sprite->pixelsPerUnit : engine::Sprite::DEFAULT_PIXELS_PER_UNIT;
    return p * ppuScale;
}

void ImagePpuModifier::CleanUp() {
    if (!createdSprite) return;
    // The override is cleared only while it is still the sprite made here; one set by other code
    // stays.
    if (engine::Image* image = GetComponent<engine::Image>(); image && image->overrideSprite == createdSprite)
        image->overrideSprite = nullptr;
    createdSprite.reset();
}

}  // namespace blockfall
