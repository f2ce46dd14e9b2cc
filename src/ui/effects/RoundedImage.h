#pragma once
// Rounds the corners of a sliced image in proportion to its own size: the pixels-per-unit
// multiplier is chosen from the smaller side, so the corners keep their share as the image grows.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace engine {
class Image;
}

namespace blockfall {

class RoundedImage : public engine::Component {
public:
    float roundness = 1.0f;  // 1: the corners' full size at the image's smaller side

    // Sets the multiplier 200 / (min side x roundness), marking the image for a redraw when it changes.
    void UpdateSprite();
    float GetRoundness() const { return roundness; }
    // The roundness that an effective pixels-per-unit value (sprite density x multiplier) stands for.
    float GetRoundnessFromPpu(float ppu) const;

protected:
    void Start() override;
    // Again each time it is shown: a screen hidden before its first layout settled keeps the
    // placeholder rectangle's multiplier otherwise.
    void OnEnable() override;

private:
    engine::Routine UpdateAfterLayout();
    engine::Image* FindImage();

    bool imageMissingLogged = false;
};

}  // namespace blockfall
