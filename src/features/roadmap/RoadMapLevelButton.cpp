/*
 * Shows one level's state by switching child objects on and off, and runs the pulse of the current
 * level's ring. The queries read that state back from the active children, so it is not stored a
 * second time. Init can be called again for another level, as it ends the old pulse before it
 * decides on a new one.
 */
#include "src/features/roadmap/RoadMapLevelButton.h"

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"

namespace blockfall {

engine::SceneObject* RoadMapLevelButton::Part(const char* path) const { return GetSceneObject().Find(path); }

bool RoadMapLevelButton::IsLocked() const {
    const engine::SceneObject* locked = Part("Top/Locked");
    return locked && locked->IsActiveSelf();
}

bool RoadMapLevelButton::IsFinished() const {
    const engine::SceneObject* finished = Part("Bottom/Finished");
    return finished && finished->IsActiveSelf();
}

bool RoadMapLevelButton::IsCurrent() const {
    const engine::SceneObject* ring = Part("Circle");
    return ring && ring->IsActiveSelf();
}

void RoadMapLevelButton::StopAnimations() {
    if (engine::SceneObject* ring = circle.Get()) {
        GetWorld().Tweens().Kill(ring);
        // Puts back the size the pulse had changed, because the next pulse starts from whatever
        // scale the ring has. The scale is negative until Init has measured it, and then nothing
        // is restored.
        if (initialCircleScale > 0.0f) ring->GetTransform().SetLocalScale(engine::Vec3(initialCircleScale));
    }
}

void RoadMapLevelButton::Init(int levelNumber, int currentLevel) {
    number = levelNumber;
    // With level 13 current, button 12 is finished, 13 is open but unfinished and has the ring,
    // and 14 is locked.
    const bool locked = currentLevel < number;
    if (engine::SceneObject* part = Part("Top/Locked")) part->SetActive(locked);
    if (engine::SceneObject* part = Part("Top/Unlocked")) part->SetActive(!locked);
    text = locked ? std::string() : std::to_string(number);
    if (engine::SceneObject* part = Part("Bottom/Finished")) part->SetActive(number < currentLevel);
    if (engine::SceneObject* part = Part("Bottom/Unfinished")) part->SetActive(number >= currentLevel);

    if (!circle) circle = Part("Circle");
    engine::SceneObject* ring = circle.Get();
    if (!ring) return;
    // Measured once, before any pulse has run; a later reading could catch the ring in mid-pulse
    // and make it grow with each use.
    if (initialCircleScale < 0.0f) initialCircleScale = ring->GetTransform().GetLocalScale().x;
    StopAnimations();
    const bool current = number == currentLevel;
    ring->SetActive(current);
    if (!current) return;
    auto* renderer = ring->GetComponent<engine::MeshRenderer>();
    if (!renderer) return;
    engine::Material& material = renderer->GetMaterial();  // the ring's own: it fades alone
    material.SetAlpha(1.0f);
    engine::Handle<engine::SceneObject> handle(ring);
    engine::TweenManager& tweens = GetWorld().Tweens();
    auto alive = [handle] { return handle.IsValid(); };
    tweens
        .To([handle] { return handle->GetTransform().GetLocalScale(); },
            [handle](engine::Vec3 scale) { handle->GetTransform().SetLocalScale(scale); },
            engine::Vec3(initialCircleScale * CIRCLE_PULSE_SCALE), CIRCLE_PULSE_DURATION)
        .SetEase(engine::Ease::OutQuad)
        .SetLoops(-1, engine::LoopType::Restart)
        .SetUpdate(true)
        .SetTarget(ring)
        .SetAlive(alive);
    // The fade holds a plain pointer to the material and checks only that the ring is alive, so
    // the ring's renderer must keep this material while the pulse runs.
    engine::Material* pointer = &material;
    tweens
        .To([pointer] { return pointer->GetAlpha(); }, [pointer](float alpha) { pointer->SetAlpha(alpha); }, 0.0f,
            CIRCLE_PULSE_DURATION)
        .SetEase(engine::Ease::InQuad)
        .SetLoops(-1, engine::LoopType::Restart)
        .SetUpdate(true)
        .SetTarget(ring)
        .SetAlive(alive);
}

}  // namespace blockfall
