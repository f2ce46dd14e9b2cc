/*
 * Turns a gem about its vertical axis each frame until its block reports being awake, then leaves
 * it at the angle it had reached. Enabling the object again, as reuse does, restarts the spin.
 */
#include "src/gameplay/GemController.h"

#include "engine/scene/SceneObject.h"
#include "src/core/GameTime.h"
#include "src/gameplay/CubeController.h"

namespace blockfall {

void GemController::Awake() {
    angles = engine::Vec3(0.0f);
    model = GetSceneObject().Find("Model");
    collectEffect = GetSceneObject().Find("CollectEffect");
    controller = GetComponent<CubeController>();
    if (model) model->SetActive(true);
    if (collectEffect) collectEffect->SetActive(false);
}

void GemController::OnEnable() {
    isSleep = true;
    isDestroyed = false;
}

void GemController::Update() {
    CubeController* cube = controller.Get();
    if (isSleep) {
        angles.y += GameTime::DeltaTime() * ROTATE_SPEED;
        GetTransform().SetLocalEulerAngles(angles);
        // Tested after the turn, so the frame of waking still rotates once; without a block
        // controller the spin goes on.
        isSleep = !(cube && cube->IsAwoken());
    }
    isDestroyed = cube && cube->IsDestroyed();
}

}  // namespace blockfall
