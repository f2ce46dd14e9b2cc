/*
 * Keeps a building marker's colour in step with the gem balance and opens the buy box on a tap.
 * Gem events lead to Recolor, which looks the unit up again and passes the result to SetColor.
 * Taps are polled in Update and tested against a sphere around the face object, after checks for
 * UI and an open buy box.
 */
#include "src/features/idle/PlusIndicatorController.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {

void PlusIndicatorController::Start() {
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Progression::AddGems>(this, [this] { Recolor(); });
        events->AddListener<Events::Progression::SpendGems>(this, [this] { Recolor(); });
        events->AddListener<Events::Progression::GemCountChanged>(this, [this] { Recolor(); });
    }
}

void PlusIndicatorController::Recolor() {
    AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr;
    const AreaController::UnitController* unit = area ? area->GetUnitById(unitId) : nullptr;
    // A unit that cannot be found counts as not affordable.
    SetColor(unit && unit->IsBuyable());
}

void PlusIndicatorController::SetColor(bool affordable) {
    // The colour is stored even without a face, so GetColor still reports the last choice.
    color = affordable ? unlockedColor : lockedColor;
    if (engine::SceneObject* face = GetSceneObject().Find(FACE_OBJECT))
        if (auto* renderer = face->GetComponent<engine::MeshRenderer>()) renderer->GetMaterial().SetColor(color);
}

bool PlusIndicatorController::IsHitAt(engine::Vec2 screenPoint) const {
    const engine::Camera* camera = Idle::instance ? Idle::instance->GetIdleCamera() : nullptr;
    const engine::SceneObject* face = GetSceneObject().Find(FACE_OBJECT);
    if (!camera || !face) return false;
    const engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    const engine::Vec3 centre = face->GetTransform().GetPosition();
    // Normalised so that the dot product below is a distance in world units.
    const engine::Vec3 direction = glm::normalize(ray.direction);
    const engine::Vec3 toCentre = centre - ray.origin;
    const float along = glm::dot(toCentre, direction);
    // The distance from the centre to the nearest point of the ray decides. For a ray along z and
    // a centre at (3, 3, 10) from its origin, that is about 4.24, a hit; at (3, 4, 10) it is 5, a
    // miss. A centre behind the origin never hits.
    return along > 0.0f && glm::length(toCentre - direction * along) <= TAP_RADIUS;
}

void PlusIndicatorController::Update() {
    const engine::Input& input = GetWorld().GetInput();
    if (!input.GetPointerDown() || Ui::IsPointerOverUIObject(GetWorld())) return;
    // The marker polls input itself, so the open buy box has to be checked here or a tap could
    // switch it to another unit.
    if (IdleUiManager::instance && IdleUiManager::instance->IsAnyMenuPresent()) return;
    if (!IsHitAt(input.GetPointerPosition())) return;
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    if (IdleUiManager::instance) IdleUiManager::instance->ShowBuyMessageBox(unitId);
}

}  // namespace blockfall
