/*
 * Builds an endless scale sequence on enable and kills it on disable. The sequence handle is the
 * only state kept between the two.
 */
#include "src/ui/framework/HeartbeatAnimation.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace blockfall {
namespace {

constexpr float PAUSE = 0.3f;       // seconds before and after the double beat
constexpr float BEAT_HALF = 0.1f;   // seconds up, and again down
constexpr float BEAT_SCALE = 1.1f;

}  // namespace

void HeartbeatAnimation::OnEnable() {
    engine::TweenManager& tweens = GetWorld().Tweens();
    tweens.Kill(heartbeatSequence);
    engine::Transform* transform = &GetTransform();
    // A disable can stop the beat at any size, so each enable starts again from scale 1.
    transform->SetLocalScale(engine::Vec3(1.0f));
    // The tweens hold a raw transform pointer; this handle ends the sequence once the component is
    // gone.
    const engine::Handle<HeartbeatAnimation> alive(this);
    const auto scaleTo = [&](float scale, engine::Ease ease) {
        return tweens
            .To([transform] { return transform->GetLocalScale(); },
                [transform](engine::Vec3 value) { transform->SetLocalScale(value); }, engine::Vec3(scale), BEAT_HALF)
            .SetEase(ease);
    };
    engine::SequenceBuilder beat = tweens.Sequence();
    // One round lasts 0.3 + 4 * 0.1 + 0.3 = 1 s, and the two pauses meet at the loop point,
    // leaving 0.6 s of rest between double beats.
    beat.AppendInterval(PAUSE)
        .Append(scaleTo(BEAT_SCALE, engine::Ease::OutQuad))
        .Append(scaleTo(1.0f, engine::Ease::InQuad))
        .Append(scaleTo(BEAT_SCALE, engine::Ease::OutQuad))
        .Append(scaleTo(1.0f, engine::Ease::InQuad))
        .AppendInterval(PAUSE)
        .SetLoops(-1)
        .SetUpdate(true)
        .SetTarget(this)
        .SetAlive([alive] { return alive.IsValid(); });
    heartbeatSequence = beat;
}

void HeartbeatAnimation::OnDisable() {
    GetWorld().Tweens().Kill(heartbeatSequence);
    heartbeatSequence = {};
}

}  // namespace blockfall
