#pragma once
// Keeps its object facing world +Z (and upright) whatever its parents do: labels and sprites in
// the world that must not turn with the level.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class VerticalBillboard : public engine::Component {
public:
    // The rotation whose forward (+Z) is `forward` and whose up leans towards `up`.
    static engine::Quat LookRotation(engine::Vec3 forward, engine::Vec3 up = engine::Vec3(0.0f, 1.0f, 0.0f));

protected:
    void Start() override;
    // Late, after routines and tweens have moved the parents for this frame.
    void LateUpdate() override;

private:
    engine::Vec3 targetPoint{0.0f};
};

}  // namespace blockfall
