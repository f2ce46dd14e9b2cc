#pragma once
// Turns its object about z forever, one full turn per period, on unscaled time; back to the
// starting angle when disabled.
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class RotatingUiElement : public engine::Component {
public:
    static constexpr float NOT_RECORDED = -1.0f;

    float period = 8.0f;  // seconds per turn
    bool clockWise = true;

    engine::TweenHandle GetRotationTweener() const { return rotationTweener; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::TweenHandle rotationTweener;
    float initialAngle = NOT_RECORDED;  // degrees
    float angle = 0.0f;
};

}  // namespace blockfall
