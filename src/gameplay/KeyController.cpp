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
    if (engine::SceneObject* m = model.Get()) initialModelPosition = m->GetTransform().GetLocalPosition();
    initialized = true;
}

void KeyController::OnEnable() {
    isSleep = true;
    Init();
    StartIdle();
}

bool KeyController::IsAnimating() const {
    engine::TweenManager& tweens = GetWorld().Tweens();
    return tweens.IsActive(bob) || tweens.IsActive(rock);
}

void KeyController::StartIdle() {
    engine::SceneObject* m = model.Get();
    if (!m) return;
    engine::TweenManager& tweens = GetWorld().Tweens();
    StopIdle();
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
