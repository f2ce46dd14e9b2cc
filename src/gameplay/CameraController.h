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

    static inline CameraController* instance = nullptr;

    ~CameraController() override;

    // What a level's framing keeps in view, in world units around the level's centre at the origin.
    struct LevelFrame {
        float wallHalfWidth = 0.0f;  // the side walls' outer faces
        float wallRadius = 0.0f;     // the round wall's outer face
        float wallHeight = 0.0f;
        engine::Bounds blocks;       // what stands on the playground: kept below the HUD's top band
    };

    // Frames a level: the walls across the screen with the round wall's near arc at
    // VIEWPORT_VERTICAL_START_RATIO of the height, zoomed out as far as the far arc and the blocks
    // need to stay on screen and below the HUD's top band (which moves down with a cut-out).
    void SetCameraPosition(const LevelFrame& frame);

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
    // The fraction of the screen's height the HUD takes at the top: the configured band below any cut-out.
    float HudTopBand() const;
};

}  // namespace blockfall
