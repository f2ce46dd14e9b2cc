#pragma once
// The road map: before some common levels a strip of level buttons covers the playground, ten to
// a chunk, scrolled by dragging (with a fling that friction slows), the current level marked by a
// bobbing pin; tapping the current level's button closes it. Answers "IsRoadMapVisible" and
// brackets the time it covers the playground with Events.UI.WorldOccluded / WorldNoLongerOccluded.
//
// Children: "Chunks" (pooled RoadMapChunks at local z = their index), "Camera" (the map's own,
// tilted, orthographic, drawing the road-map layer only), "PlayerMarker", and "_Canvas" with
// "Labels" (the buttons' numbers and locks), "LostMarkers" / "Top" and "Bottom" (each with a
// "Button" back to the current level) and "BottomBar" (under the banner when ads are on).
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/features/roadmap/RoadMapSource.h"

namespace engine {
class Camera;
class CanvasGroup;
class Text;
}  // namespace engine

namespace blockfall {

class RoadMapChunk;
class RoadMapLevelButton;

class RoadMap : public engine::Component, public RoadMapSource {
public:
    static constexpr float CHUNK_GENERATION_MARGIN = 0.1f;
    static constexpr float CAMERA_SCROLL_COEFFICIENT = 1.2f;
    static constexpr float CAMERA_DRAG_COEFFICIENT = 5.0f;
    static constexpr float CAMERA_STOP_THRESHOLD = 0.01f;
    static constexpr float CAMERA_MIN_Z_ADS = -0.555f;
    static constexpr float CAMERA_MIN_Z_NO_ADS = -0.46f;
    static constexpr float LOST_MARKER_APPEAR_DISTANCE = 2.0f;
    static constexpr float LOST_MARKER_FADE_DURATION = 0.15f;  // seconds of real time
    static constexpr float INPUT_TARGET_RADIUS_MULTIPLIER = 1.5f;
    static constexpr float MARKER_HEIGHT = 0.15f;  // map units above the current button
    static constexpr float MARKER_BOB = 0.05f;     // map units down and back, a second each way
    static constexpr float CAMERA_TILT = 62.0f;    // degrees below the horizon
    static constexpr float CAMERA_DISTANCE = 6.0f;  // map units from the ground point at the view's centre
    static constexpr const char* VISIBLE_QUERY = "IsRoadMapVisible";

    static inline RoadMap* instance = nullptr;

    ~RoadMap() override;

    // Whether the map is shown before this level start (and while it is still up).
    bool ShouldBeVisible() const override;
    bool IsShown() const { return shown; }
    // Shows or hides the map for the level being started (at every Events.Core.Init).
    void OnInit();
    // Puts the current level back in view (the lost markers' buttons).
    void OnLostMarkerPressed();
    // Closes the map as a tap on the current level's button does.
    void Close();

    // The map's state, for the screens and tests.
    float GetCameraZ() const { return cameraZ; }
    void SetCameraZ(float z);
    float GetCameraMinZ() const { return cameraMinZ; }
    float GetCameraSpeed() const { return cameraSpeed; }
    // Half the depth of ground the camera sees (its orthographic size on the tilted view).
    float GetViewHalfDepth() const;
    const std::vector<RoadMapChunk*>& GetChunks() const { return chunks; }
    RoadMapLevelButton* FindButton(int level) const;
    // The screen point (pixels, origin bottom left) of a level's button; nullopt-like (-1, -1) when
    // its chunk is not laid out.
    engine::Vec2 ButtonScreenPoint(int level) const;
    int GetLastShowLevel() const { return lastShowLevel; }
    bool IsWorldOccluded() const { return worldOccluded; }
    bool IsLostMarkerShowing(bool top) const { return top ? topLostMarkerShowing : bottomLostMarkerShowing; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Show(bool value);
    void Focus(int level);
    void PlaceCamera();
    void UpdateScroll(float dt);
    void UpdateChunks();
    void UpdateTap();
    void UpdateLostMarkers(float dt);
    void UpdateLabels();
    void SetLostMarker(engine::CanvasGroup* marker, bool& showingFlag, bool show, bool instantly);
    void RaiseOccluded(bool occluded);
    int CommonLevel() const;

    std::vector<RoadMapChunk*> chunks;  // ordered by index
    engine::Handle<engine::SceneObject> chunksParent;
    engine::Handle<engine::Camera> cam;
    engine::Handle<engine::SceneObject> playerMarker;
    engine::Handle<engine::SceneObject> canvasObject;
    engine::Handle<engine::SceneObject> bottomBar;
    engine::Handle<engine::CanvasGroup> topLostMarker;
    engine::Handle<engine::CanvasGroup> bottomLostMarker;
    std::vector<engine::Handle<engine::Text>> labels;
    float cameraZ = 0.0f;  // the ground z at the bottom of the view, along the map
    float cameraMinZ = CAMERA_MIN_Z_NO_ADS;
    float cameraSpeed = 0.0f;
    float lastTouchDeltaPosition = 0.0f;
    engine::Vec2 lastPointer{0.0f};
    int lastShowLevel = -1;
    bool topLostMarkerShowing = false;
    bool bottomLostMarkerShowing = false;
    engine::Vec2 inputTargetPosition{0.0f};  // x and z of the current level's button, map space
    float inputTargetRadius = 0.0f;
    bool worldOccluded = false;
    bool shown = false;
    bool started = false;
};

}  // namespace blockfall
