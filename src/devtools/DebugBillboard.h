#pragma once
// Keeps its object facing away from the main camera (as a sign read from the camera's side).
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class DebugBillboard : public engine::Component {
public:
    void SetUpVector(engine::Vec3 value) { up = value; }
    engine::Vec3 GetUpVector() const { return up; }

protected:
    void LateUpdate() override;

private:
    engine::Vec3 up{0.0f, 1.0f, 0.0f};
};

}  // namespace blockfall
