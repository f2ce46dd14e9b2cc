#pragma once
// Scales the pixel density of an image's sprite: a copy of the sprite with the density multiplied
// by ppuScale is drawn in its place, and the image's own sprite stays as it was.
#include <memory>

#include "engine/scene/Component.h"
#include "engine/ui/Sprite.h"

namespace blockfall {

class ImagePpuModifier : public engine::Component {
public:
    float ppuScale = 1.0f;

    // Replaces the override sprite by a fresh copy of the image's sprite at the scaled density.
    void UpdateSprite();
    void SetPpuScale(float scale);
    // The image sprite's pixels per unit x ppuScale.
    float GetPpu() const;
    // Clears the override and releases the sprite made here.
    void CleanUp();
    const std::shared_ptr<engine::Sprite>& GetCreatedSprite() const { return createdSprite; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<engine::Sprite> createdSprite;
};

}  // namespace blockfall
