/*
 * Builds the shared tweens and returns each builder, so the caller can keep a handle or add
 * settings. Each one holds a handle to its object as the alive check, because the tween itself
 * reaches the object through a raw pointer.
 */
#include "src/ui/hud/UiTweens.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace blockfall::UiTweens {

engine::TweenBuilder ScaleTo(engine::SceneObject& object, engine::Vec3 scale, float seconds, engine::Ease ease) {
    engine::Transform* transform = &object.GetTransform();
    engine::Handle<engine::SceneObject> alive(&object);
    engine::TweenBuilder tween =
        object.GetWorld().Tweens().To([transform] { return transform->GetLocalScale(); },
                                      [transform](engine::Vec3 value) { transform->SetLocalScale(value); }, scale,
                                      seconds);
    // The scale is driven through a getter and setter, so the transform is named as the target
    // explicitly.
    tween.SetEase(ease).SetUpdate(true).SetTarget(transform).SetAlive([alive] { return alive.IsValid(); });
    return tween;
}

engine::TweenBuilder FadeTo(engine::CanvasGroup& group, float alpha, float seconds, engine::Ease ease) {
    engine::Handle<engine::CanvasGroup> alive(&group);
    // Driven by the field's address, the same one ScoreGroup passes to Kill to stop a fade.
    engine::TweenBuilder tween = group.GetWorld().Tweens().To(&group.alpha, alpha, seconds);
    tween.SetEase(ease).SetUpdate(true).SetAlive([alive] { return alive.IsValid(); });
    return tween;
}

engine::TweenBuilder FillTo(engine::Image& image, float amount, float seconds, engine::Ease ease) {
    engine::Handle<engine::Image> alive(&image);
    engine::TweenBuilder tween = image.GetWorld().Tweens().To(&image.fillAmount, amount, seconds);
    tween.SetEase(ease).SetUpdate(true).SetAlive([alive] { return alive.IsValid(); });
    return tween;
}

}  // namespace blockfall::UiTweens
