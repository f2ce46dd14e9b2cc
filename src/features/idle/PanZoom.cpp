/*
 * Moves the island camera by dragging and limits its orthographic size. A press that no UI blocks
 * stores the world point under it; later frames turn the drift from that point into a clamped
 * offset, and Apply places the camera from it. The Idle::Init event returns the view to its start.
 */
#include "src/features/idle/PanZoom.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {

engine::Vec2 PanZoom::ClampOffset(engine::Vec2 value) {
    return {std::clamp(value.x, MIN_X, MAX_X), std::clamp(value.y, MIN_Y, MAX_Y)};
}

void PanZoom::Awake() {
    initialPosition = GetTransform().GetLocalPosition();
    // Each opening starts from the island's usual view.
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::Idle::Init>(this, [this] { ResetOffset(); });
}

engine::Camera* PanZoom::GetCamera() const {
    return GetSceneObject().GetComponent<engine::Camera>();
}

void PanZoom::ResetOffset() {
    // Drops a drag in progress, whose stored point belongs to the old view.
    mouseDown = false;
    offset = engine::Vec2(0.0f);
    Apply();
}

void PanZoom::Apply() {
    const engine::Transform& t = GetTransform();
    const engine::Vec3 right = t.GetLocalRotation() * engine::Vec3(1, 0, 0);
    const engine::Vec3 up = t.GetLocalRotation() * engine::Vec3(0, 1, 0);
    // Built from the initial position, not the current one, so repeated calls do not add up.
    GetTransform().SetLocalPosition(initialPosition + right * offset.x + up * offset.y);
}

void PanZoom::Zoom(float increment) {
    // A positive increment zooms in: 45 with an increment of 20 would be 25, and is held at
    // zoomOutMin, 30 by default.
    if (engine::Camera* camera = GetCamera())
        camera->orthographicSize = std::clamp(camera->orthographicSize - increment, zoomOutMin, zoomOutMax);
}

void PanZoom::Update() {
    engine::Camera* camera = GetCamera();
    if (!camera) return;
    const engine::Input& input = GetWorld().GetInput();
    const engine::Vec2 pointer = input.GetPointerPosition();
    if (input.GetPointerDown()) {
        const bool blocked = Ui::IsPointerOverUIObject(GetWorld()) ||
                             (IdleUiManager::instance && IdleUiManager::instance->IsAnyMenuPresent());
        // A press that starts blocked stays ignored until the next press, even if the finger
        // slides off the UI.
        mouseDown = !blocked;
        if (mouseDown) touchStart = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0.0f});
        return;
    }
    if (!input.GetPointer()) {
        mouseDown = false;
        return;
    }
    if (!mouseDown) return;
    // The pressed point as the camera sees it now; the camera moves by the difference, so the
    // point comes back under the finger.
    const engine::Vec3 current = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0.0f});
    // If the pressed point was 10 along the right axis and the finger is now over 7, the offset
    // grows by 3. After the move a resting finger gives no difference, unless the clamp held the
    // camera back.
    const engine::Vec3 delta = touchStart - current;
    const engine::Vec3 right = GetTransform().Right(), up = GetTransform().Up();
    offset = ClampOffset(offset + engine::Vec2(glm::dot(delta, right), glm::dot(delta, up)));
    Apply();
}

}  // namespace blockfall
