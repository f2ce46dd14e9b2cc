/*
 * Projects island points through the camera that Idle supplies, either to raw screen pixels or
 * straight into a marker's anchored position in canvas units.
 */
#include "src/features/idle/IslandMarker.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "src/features/idle/Idle.h"

namespace blockfall {

engine::Vec2 IslandToScreen(engine::Vec3 worldPosition) {
    const engine::Camera* camera = Idle::instance ? Idle::instance->GetIdleCamera() : nullptr;
    if (!camera) return engine::Vec2(0.0f);
    const engine::Vec3 screen = camera->WorldToScreenPoint(worldPosition);
    return {screen.x, screen.y};
}

bool PlaceOverIsland(engine::SceneObject& marker, engine::Vec3 worldPosition) {
    const engine::Camera* camera = Idle::instance ? Idle::instance->GetIdleCamera() : nullptr;
    auto* rect = marker.GetComponent<engine::RectTransform>();
    if (!camera || !rect) return false;
    const engine::Vec3 screen = camera->WorldToScreenPoint(worldPosition);
    // A negative depth is behind the camera; the marker then keeps its last position.
    if (screen.z < 0.0f) return false;
    const engine::Canvas* canvas = marker.GetComponentInParent<engine::Canvas>();
    // Pixels are divided by the canvas scale: at scale 2, pixel 800 becomes 400 canvas units.
    // Without a usable scale, 1 keeps pixels as they are.
    const float scale = canvas && canvas->GetScaleFactor() > 0.0f ? canvas->GetScaleFactor() : 1.0f;
    rect->anchorMin = rect->anchorMax = engine::Vec2(0.0f);
    rect->anchoredPosition = engine::Vec2(screen.x, screen.y) / scale;
    return true;
}

}  // namespace blockfall
