#pragma once
// A shine band (the child "Light") that sweeps across its parent from just outside the left edge
// to just outside the right one, with a pause before each pass, on unscaled time.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class LightEffect : public engine::Component {
public:
    static constexpr float PAUSE = 1.0f;           // seconds before each sweep and after it
    static constexpr float SWEEP_DURATION = 0.75f;  // seconds

    // The band's x just outside the left edge, for a band of w x h turned by `degrees` in a parent
    // of width `parentWidth`.
    static float StartX(float w, float h, float degrees, float parentWidth);
    engine::SequenceHandle GetLightSequence() const { return lightSequence; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Sizes are known after a layout, so the sweep is measured and started one frame after enabling.
    engine::Routine StartAfterLayout();

    engine::SequenceHandle lightSequence;
};

}  // namespace blockfall
