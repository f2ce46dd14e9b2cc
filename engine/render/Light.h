#pragma once
// The directional light of the world (the sun): its direction is its object's forward.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Light final : public Component {
public:
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 0.5f;  // multiplies color on faces turned fully towards the light

    // The way the light travels, in world space.
    Vec3 GetDirection() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
