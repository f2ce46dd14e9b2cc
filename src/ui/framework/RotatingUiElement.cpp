/*
 * Tweens a stored angle by one full turn and writes it to the rotation, looping until disabled.
 * The angle found on the first enable is kept and restored on each disable.
 */
#include "src/ui/framework/RotatingUiElement.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace blockfall {
namespace {

constexpr float FULL_TURN = 360.0f;     // degrees
constexpr float SHORTEST_PERIOD = 0.001f;  // seconds; a zero period would spin at infinite speed

}  // namespace

void RotatingUiElement::OnEnable() {
    engine::Transform& transform = GetTransform();
    // Recorded once; the -1 marker means no angle has been stored yet.
    if (initialAngle == NOT_RECORDED) initialAngle = transform.GetLocalEulerAngles().z;
    GetWorld().Tweens().Kill(rotationTweener);
    angle = transform.GetLocalEulerAngles().z;
    float* value = &angle;
    engine::Transform* target = &transform;
    const engine::Handle<RotatingUiElement> alive(this);
    // The end value lies exactly one turn away: from 30 degrees, clockwise runs to -330, the same
    // pose, so the restart shows no jump.
    const float start = angle;
    rotationTweener = GetWorld()
                          .Tweens()
                          .To([value] { return *value; },
                              [value, target](float degrees) {
                                  *value = degrees;
                                  // Sets x and y to 0, so any tilt about those axes is lost.
                                  target->SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, degrees));
                              },
                              start + (clockWise ? -FULL_TURN : FULL_TURN), std::max(period, SHORTEST_PERIOD))
                          .SetEase(engine::Ease::Linear)
                          .SetLoops(-1, engine::LoopType::Restart)
                          .SetUpdate(true)
                          .SetTarget(this)
                          .SetAlive([alive] { return alive.IsValid(); });
}

void RotatingUiElement::OnDisable() {
    GetWorld().Tweens().Kill(rotationTweener);
    rotationTweener = {};
    GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, initialAngle));
}

}  // namespace blockfall
