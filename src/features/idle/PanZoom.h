#pragma once
// Drags the island camera with the finger: the world point pressed stays under it. The camera's
// offset from where it started, in its own right and up axes, is kept within the island's bounds.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

namespace blockfall {

class PanZoom : public engine::Component {
public:
    static constexpr float MIN_X = -40.0f;  // world units along the camera's right axis
    static constexpr float MAX_X = 35.0f;
    static constexpr float MIN_Y = -20.0f;  // along the camera's up axis
    static constexpr float MAX_Y = 30.0f;

    float zoomOutMin = 30.0f;
    float zoomOutMax = 60.0f;

    // The offset kept within the bounds.
    static engine::Vec2 ClampOffset(engine::Vec2 offset);
    // Changes the orthographic size by −increment within [zoomOutMin, zoomOutMax].
    void Zoom(float increment);
    // The camera's offset from its start in its right and up axes.
    engine::Vec2 GetOffset() const { return offset; }
    void ResetOffset();
    bool IsDragging() const { return mouseDown; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Camera* GetCamera() const;
    void Apply();

    engine::Vec3 touchStart{0.0f};
    engine::Vec3 initialPosition{0.0f};
    engine::Vec2 offset{0.0f};
    bool mouseDown = false;
};

}  // namespace blockfall
