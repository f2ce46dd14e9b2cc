/*
 * Runs endless idle motions on the island's objects while it is open. The base class drives them:
 * Begin calls Play with a random duration, and End kills the tweens and calls Restore. Each kind
 * of animation saves the pose or colour it is about to change at the start of Play, and Restore
 * writes that back. The tweens loop without end and reach their objects through handles, so they
 * stop either when killed or when the object is gone.
 */
#include "src/features/idle/IdleAnimations.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"

namespace blockfall {
namespace {

using engine::Ease;
using engine::LoopType;

}  // namespace

void IdleAnimation::Awake() {
    // Awake runs when the island is first shown, just before it announces itself.
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Idle::Init>(this, [this] { Begin(); });
        events->AddListener<Events::Idle::Closed>(this, [this] { End(); });
    }
}

void IdleAnimation::Begin() {
    // The island can close without raising Events::Idle::Closed, so the last run may still be
    // going. Ending it first puts the object back, or Play would save a pose from mid-motion as
    // the default.
    if (playing) End();
    playing = true;
    // Each object draws its own duration, so neighbours with the same animation don't move in
    // step.
    Play(KRandom::Range(MIN_DURATION, MAX_DURATION));
}

void IdleAnimation::End() {
    // Without a run there is nothing saved, and Restore would write defaults that Play never
    // filled in.
    if (!playing) return;
    playing = false;
    // The tweens go first, as a live one would overwrite what Restore puts back.
    StopTweens();
    Restore();
}

void IdleAnimation::StopTweens() {
    for (engine::TweenHandle tween : tweens) GetWorld().Tweens().Kill(tween);
    tweens.clear();
}

// ---- breathe ----------------------------------------------------------------------------------------

void BreatheAnimation::Play(float duration) {
    engine::Transform& t = GetTransform();
    defaultScale = t.GetLocalScale();
    // Half the change lies on each side of the normal size: a change of 0.1 would give 0.95 and
    // 1.05. Height and width take opposite ends, so the object grows taller as it gets thinner.
    const float low = 1.0f - BREATHE_SCALE_CHANGE * 0.5f, high = 1.0f + BREATHE_SCALE_CHANGE * 0.5f;
    // The object starts at one extreme and the tween runs to the other, so the Yoyo loop swings
    // evenly around the default.
    t.SetLocalScale(defaultScale * engine::Vec3(low, high, low));
    const engine::Vec3 target = engine::Vec3(high, low, high) * defaultScale.x;
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    Keep(GetWorld()
             .Tweens()
             .To([self] { return self ? self->GetTransform().GetLocalScale() : engine::Vec3(1.0f); },
                 [self](engine::Vec3 s) {
                     if (self) self->GetTransform().SetLocalScale(s);
                 },
                 target, duration)
             .SetEase(Ease::InOutSine)
             .SetLoops(-1, LoopType::Yoyo)
             .SetUpdate(true)
             .SetAlive([self] { return self.IsValid(); }));
}

void BreatheAnimation::Restore() {
    GetTransform().SetLocalScale(defaultScale);
}

// ---- float ------------------------------------------------------------------------------------------

void FloatingAnimation::Play(float duration) {
    engine::Transform& t = GetTransform();
    defaultPosition = t.GetLocalPosition();
    defaultAngles = t.GetLocalEulerAngles();
    const float half = FLOAT_POSITION_CHANGE * 0.5f, tilt = FLOAT_ROTATION_CHANGE * 0.5f;
    // Starts half the change above the default; the tween goes to half below it and back.
    t.SetLocalPosition(defaultPosition + engine::Vec3(0.0f, half, 0.0f));
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    const engine::Vec3 base = defaultAngles;
    Keep(GetWorld()
             .Tweens()
             .To([self] { return self ? self->GetTransform().GetLocalPosition().y : 0.0f; },
                 [self](float y) {
                     if (!self) return;
                     // The position is read again and only y replaced, so a move along x or z made
                     // meanwhile is kept.
                     engine::Vec3 p = self->GetTransform().GetLocalPosition();
                     p.y = y;
                     self->GetTransform().SetLocalPosition(p);
                 },
                 defaultPosition.y - half, duration)
             .SetEase(Ease::InOutSine)
             .SetLoops(-1, LoopType::Yoyo)
             .SetUpdate(true)
             .SetAlive([self] { return self.IsValid(); }));
    // The tilt lives in its own float instead of being read back from the transform, where an
    // angle of -5 may come back as 355 and send the tween the long way round. It is shared because
    // getter and setter both need it.
    auto tiltTo = std::make_shared<float>(tilt);
    Keep(GetWorld()
             .Tweens()
             .To([tiltTo] { return *tiltTo; },
                 [self, tiltTo, base](float x) {
                     *tiltTo = x;
                     // Built from the saved angles each time, so the tilt doesn't add up from
                     // frame to frame.
                     if (self) self->GetTransform().SetLocalEulerAngles(base + engine::Vec3(x, 0.0f, 0.0f));
                 },
                 -tilt, std::max(duration - 0.3f, 0.2f))
             .SetEase(Ease::Linear)
             .SetLoops(-1, LoopType::Yoyo)
             .SetUpdate(true)
             .SetAlive([self] { return self.IsValid(); }));
}

void FloatingAnimation::Restore() {
    GetTransform().SetLocalPosition(defaultPosition);
    GetTransform().SetLocalEulerAngles(defaultAngles);
}

// ---- glow -------------------------------------------------------------------------------------------

void GlowAnimation::Play(float duration) {
    auto* renderer = GetSceneObject().GetComponent<engine::MeshRenderer>();
    if (!renderer) return;
    // The tween changes only the alpha, but the whole colour is saved and written back by Restore.
    defaultColor = renderer->GetMaterial().GetColor();
    engine::Handle<engine::MeshRenderer> handle(renderer);
    // Fades from the material's present alpha to GLOW_POSITION_CHANGE and back, so here that
    // constant is an alpha, not a distance.
    Keep(GetWorld()
             .Tweens()
             .To([handle] { return handle ? handle->GetMaterial().GetAlpha() : 1.0f; },
                 [handle](float a) {
                     if (handle) handle->GetMaterial().SetAlpha(a);
                 },
                 GLOW_POSITION_CHANGE, duration)
             .SetEase(Ease::InOutSine)
             .SetLoops(-1, LoopType::Yoyo)
             .SetUpdate(true)
             .SetAlive([handle] { return handle.IsValid(); }));
}

void GlowAnimation::Restore() {
    if (auto* renderer = GetSceneObject().GetComponent<engine::MeshRenderer>())
        renderer->GetMaterial().SetColor(defaultColor);
}

// ---- rotate -----------------------------------------------------------------------------------------

void RotatingBlock::Play(float) {
    // The local rotation is saved for Restore, while the turn itself is computed from the world
    // rotation in `start`. The duration passed in is ignored; `period` sets the pace.
    defaultRotation = GetTransform().GetLocalRotation();
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    auto turned = std::make_shared<float>(0.0f);  // 0..1 of one turn by endValue
    const engine::Vec3 axisAngles = endValue;
    const engine::Quat start = GetTransform().GetRotation();
    Keep(GetWorld()
             .Tweens()
             .To([turned] { return *turned; },
                 [self, turned, axisAngles, start](float f) {
                     *turned = f;
                     if (!self) return;
                     // Added about the world axes: the turn is applied before the object's own rotation.
                     const engine::Vec3 angles = glm::radians(axisAngles * f);
                     // For an endValue of (0, 360, 0), f = 0.25 gives a turn of 90 degrees about
                     // y. At f = 1 the full turn looks the same as f = 0, so the Restart loop
                     // shows no jump; that holds only for whole turns. The rightmost factor acts
                     // first: z, then x, then y.
                     const engine::Quat spin = glm::angleAxis(angles.y, engine::Vec3(0, 1, 0)) *
                                               glm::angleAxis(angles.x, engine::Vec3(1, 0, 0)) *
                                               glm::angleAxis(angles.z, engine::Vec3(0, 0, 1));
                     // Set from the fixed start and not from the last frame, so rounding errors
                     // don't pile up over many turns.
                     self->GetTransform().SetRotation(spin * start);
                 },
                 1.0f, period)
             .SetEase(Ease::Linear)
             .SetLoops(-1, LoopType::Restart)
             .SetUpdate(true)
             .SetAlive([self] { return self.IsValid(); }));
}

void RotatingBlock::Restore() {
    GetTransform().SetLocalRotation(defaultRotation);
}

}  // namespace blockfall
