#pragma once
// The main camera's framing: fits each level across the screen, swings to the hole for skin
// previews, jolts at a fail, and stops drawing the world while a full-screen menu covers it.
#include <optional>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class CameraController : public engine::Component {
public:
    static constexpr float VIEWPORT_VERTICAL_START_RATIO = 0.2f;  // near edge of the level, from the bottom
    static constexpr float PREVIEW_DURATION = 0.2f;                // seconds of a skin-preview swing
    static constexpr float PREVIEW_HEIGHT = 25.0f;
    static constexpr float PREVIEW_BACK_OFFSET = 31.0f;            // behind the hole, along -z
    static constexpr float PREVIEW_TILT = 60.4f;                   // degrees
    static constexpr float PREVIEW_ORTHOGRAPHIC_SIZE = 25.0f;
    static constexpr float OCCLUDED_FAR_CLIP = 1.0f;
    static constexpr float SHAKE_DURATION = 0.35f;   // seconds of real time of a fail's jolt
    static constexpr float SHAKE_AMPLITUDE = 0.3f;   // world units at its start, dying away

    static inline CameraController* instance = nullptr;

    ~CameraController() override;

    // Frames a level `horizontalSize` wide whose near edge is at z = levelMinZBound.
    void SetCameraPosition(float horizontalSize, float levelMinZBound);

    engine::Vec3 initialPosition{-1.0f};
    engine::Vec3 initialAngles{-1.0f};  // x is the tilt
    float initialFarClipPlane = 1000.0f;
    float initialOrthographicSize = -1.0f;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnInit();
    void OnSkinPreviewStart();
    void OnSkinPreviewEnd();
    void SwingTo(engine::Vec3 position, engine::Vec3 angles, float orthographicSize);
    // A fail's short jolt around where the camera stands; EndShake puts it back there.
    engine::Routine Shake();
    void EndShake();
    std::optional<engine::Vec3> shakeBase;
    engine::Camera* GetCamera() const;
};

}  // namespace blockfall
