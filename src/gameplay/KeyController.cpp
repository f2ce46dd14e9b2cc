#include "src/gameplay/KeyController.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/gameplay/CubeController.h"

namespace blockfall {

void KeyController::Awake() {
    controller = GetComponent<CubeController>();
    model = GetSceneObject().Find("Model");
}

void KeyController::Init() {
    if (initialized) return;
    if (engine::SceneObject* m = model.Get()) {
        initialModelPosition = m->GetTransform().GetLocalPosition();
        initialModelAngles = m->GetTransform().GetLocalEulerAngles();
    }
    initialized = true;
}

void KeyController::OnEnable() {
    isSleep = true;
    Init();
    StartIdle();
}

// A key waiting in the pool is out of sight: its idle tweens would only cost time.
void KeyController::OnDisable() { StopIdle(); }

bool KeyController::IsAnimating() const {
    engine::TweenManager& tweens = GetWorld().Tweens();
    return tweens.IsActive(bob) || tweens.IsActive(rock);
}

void KeyController::StartIdle() {
    engine::SceneObject* m = model.Get();
    if (!m) return;
    engine::TweenManager& tweens = GetWorld().Tweens();
    StopIdle();
    // Each use starts from the resting pose: the tweens run from where the model is, and a key
    // touched near the top of its bob would otherwise hardly bob at its next use, and its tilt
    // would wander from use to use.
    m->GetTransform().SetLocalPosition(initialModelPosition);
    m->GetTransform().SetLocalEulerAngles(initialModelAngles);
    engine::Handle<engine::SceneObject> target = m;
    auto alive = [target] { return target.IsValid(); };
    bob = tweens
              .To([target] { return target->GetTransform().GetLocalPosition().y; },
                  [target](float y) {
                      engine::Vec3 p = target->GetTransform().GetLocalPosition();
                      target->GetTransform().SetLocalPosition({p.x, y, p.z});
                  },
                  initialModelPosition.y - Y_MOVEMENT / 2.0f + Y_MOVEMENT, MOVE_DURATION)
              .SetEase(engine::Ease::InOutSine)
              .SetLoops(-1, engine::LoopType::Yoyo)
              .SetTarget(m)
              .SetAlive(alive);
    engine::Vec3 angles = m->GetTransform().GetLocalEulerAngles();
    angles.z -= ANGLE_CHANGE / 2.0f;
    m->GetTransform().SetLocalEulerAngles(angles);
    rock = tweens
               // The start is passed in, not read back: Euler angles read from a rotation wrap to 0..360.
               .To([start = angles.z] { return start; },
                   [target, angles](float z) { target->GetTransform().SetLocalEulerAngles({angles.x, angles.y, z}); },
                   angles.z + ANGLE_CHANGE, ROTATE_DURATION)
               .SetEase(engine::Ease::InOutSine)
               .SetLoops(-1, engine::LoopType::Yoyo)
               .SetTarget(m)
               .SetAlive(alive);
}

void KeyController::StopIdle() {
    engine::TweenManager& tweens = GetWorld().Tweens();
    tweens.Kill(bob);
    tweens.Kill(rock);
}

void KeyController::Update() {
    if (!isSleep) return;
    CubeController* cube = controller.Get();
    if (cube && cube->IsAwoken()) {
        StopIdle();
        isSleep = false;
    }
}

}  // namespace blockfall
