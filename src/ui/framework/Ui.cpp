/*
 * Shows, hides and fades canvas groups by changing their alpha, raycast blocking and activity.
 * Show and Hide pick an instant or a fading path, then start the animations of the elements below
 * the group. Each path kills the tweens bound to the group before it changes anything, so the
 * latest call wins over a fade still running. SetActive and IsActive share one rule of visibility:
 * a disabled canvas hides its objects although they stay active.
 */
#include "src/ui/framework/Ui.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"
#include "src/core/App.h"
#include "src/core/KSceneObject.h"
#include "src/ui/framework/AnimatedUiElement.h"

namespace blockfall {
namespace {

constexpr const char* SHOWN_LAYER = "UI";
constexpr const char* HIDDEN_LAYER = "Default";

// The speed divides the fade time, so it has to be positive; NaN fails the comparison too and
// becomes 1.
float CheckedSpeed(float speed) {
    if (speed > 0.0f) return speed;
    engine::Log::Warning("Ui: a fade speed must be above 0; fading at speed 1", "Ui");
    return 1.0f;
}

// Linear easing keeps the rate constant, so a fade over part of the range takes that part of the
// time. The group is set as the tween's target because StopFade kills by it, and the alive check
// guards the raw pointer held by the getter and setter.
engine::TweenBuilder FadeTo(engine::CanvasGroup& group, float end, float seconds) {
    engine::CanvasGroup* target = &group;
    const engine::Handle<engine::CanvasGroup> alive(&group);
    return group.GetWorld()
        .Tweens()
        .To([target] { return target->alpha; }, [target](float value) { target->alpha = value; }, end, seconds)
        .SetEase(engine::Ease::Linear)
        .SetUpdate(true)
        .SetTarget(&group)
        .SetAlive([alive] { return alive.IsValid(); });
}

template <class Play>
void ForAnimatedElements(engine::SceneObject& parent, Play&& play) {
    // Each element is checked just before its turn, as an animation started earlier in the loop
    // could have destroyed or disabled it.
    for (AnimatedUiElement* element : parent.GetComponentsInChildren<AnimatedUiElement>(false))
        if (!element->IsDestroyed() && element->IsEnabled() && Ui::IsActive(element->GetSceneObject())) play(*element);
}

}  // namespace

void Ui::Show(engine::CanvasGroup& group, bool fade, bool animated, float fadeSpeed) {
    if (fade)
        FadeIn(group, fadeSpeed);
    else
        MakeVisible(group);
    // Has to follow the activation, because elements in an inactive object or under a disabled
    // canvas are skipped.
    if (animated) PlayAppearAnimation(group.GetSceneObject());
}

void Ui::Hide(engine::CanvasGroup& group, bool fade, bool animated, float fadeSpeed) {
    if (!fade && !animated) {
        MakeInvisible(group);
        return;
    }
    // An animated hide fades too, so the group is gone once its elements have shrunk.
    FadeOut(group, fadeSpeed);
    if (animated) PlayDisappearAnimation(group.GetSceneObject());
}

void Ui::FadeIn(engine::CanvasGroup& group, float speed, bool nonInteractableTillFullyActive) {
    speed = CheckedSpeed(speed);
    // Must come before interactable is written below: killing an earlier locking fade runs its
    // handler, which sets interactable to true.
    StopFade(group);
    engine::SceneObject& object = group.GetSceneObject();
    // Only a hidden group restarts from 0; one caught during a fade-out goes on from its present
    // alpha. At alpha 0.25 and speed 1 the fade then takes 0.75 x 0.2 = 0.15 s.
    if (!IsActive(object)) {
        group.alpha = 0.0f;
        SetActive(object, true);
    }
    group.blocksRaycasts = true;
    group.interactable = !nonInteractableTillFullyActive;
    const float seconds = (1.0f - group.alpha) * FADE_DURATION / speed;
    // Already opaque: no tween is made, so no kill handler would unlock the group later.
    if (seconds <= 0.0f) {
        group.alpha = 1.0f;
        group.interactable = true;
        return;
    }
    engine::TweenBuilder fade = FadeTo(group, 1.0f, seconds);
    if (nonInteractableTillFullyActive) {
        // On kill as well as on completion: a fade cut short by another show or hide must not
        // leave the group locked for good.
        const engine::Handle<engine::CanvasGroup> alive(&group);
        fade.OnKill([alive] {
            if (engine::CanvasGroup* target = alive.Get()) target->interactable = true;
        });
    }
}

void Ui::FadeOut(engine::CanvasGroup& group, float speed) {
    speed = CheckedSpeed(speed);
    StopFade(group);
    group.blocksRaycasts = false;
    const float seconds = group.alpha * FADE_DURATION / speed;
    if (seconds <= 0.0f) {
        group.alpha = 0.0f;
        SetActive(group.GetSceneObject(), false);
        return;
    }
    // Deactivation hangs on completion, not on kill, so a FadeIn that cuts this fade short keeps
    // its object active.
    const engine::Handle<engine::CanvasGroup> alive(&group);
    FadeTo(group, 0.0f, seconds).OnComplete([alive] {
        if (engine::CanvasGroup* target = alive.Get()) SetActive(target->GetSceneObject(), false);
    });
}

void Ui::MakeVisible(engine::CanvasGroup& group) {
    StopFade(group);
    SetActive(group.GetSceneObject(), true);
    group.alpha = 1.0f;
    group.blocksRaycasts = true;
}

void Ui::MakeInvisible(engine::CanvasGroup& group) {
    StopFade(group);
    SetActive(group.GetSceneObject(), false);
    group.alpha = 0.0f;
    group.blocksRaycasts = false;
}

void Ui::StopFade(engine::CanvasGroup& group) {
    group.GetWorld().Tweens().Kill(&group);
}

void Ui::PlayAppearAnimation(engine::SceneObject& parent) {
    ForAnimatedElements(parent, [](AnimatedUiElement& element) { element.Appear(false); });
}

void Ui::PlayDisappearAnimation(engine::SceneObject& parent) {
    ForAnimatedElements(parent, [](AnimatedUiElement& element) { element.Disappear(false); });
}

void Ui::SetActive(engine::SceneObject& object, bool active) {
    // An object that is itself inactive needs this even when it has a canvas, since enabling the
    // canvas alone would not show it.
    if (active && !object.IsActiveSelf()) object.SetActive(true);
    if (engine::Canvas* canvas = object.GetComponent<engine::Canvas>()) {
        // A screen with its own canvas is hidden by its canvas alone: its objects stay active, so
        // their state and routines survive, and leave the UI layer so UI cameras skip them.
        if (canvas->IsEnabled() != active) {
            canvas->SetEnabled(active);
            KSceneObject::SetLayer(object, active ? SHOWN_LAYER : HIDDEN_LAYER, true);
        }
    } else if (!active && object.IsActiveSelf()) {
        object.SetActive(false);
    }
}

bool Ui::IsActive(const engine::SceneObject& object) {
    if (!object.IsActiveInHierarchy() || object.IsDestroyed()) return false;
    // Only the nearest canvas counts; a disabled one further up goes unnoticed.
    const engine::Canvas* canvas = object.GetComponentInParent<engine::Canvas>();
    return canvas == nullptr || canvas->IsEnabled();
}

bool Ui::IsPointerOverUIObject(engine::World& world) {
    return world.GetExtension<engine::UiSystem>().IsPointerOverUi();
}

const std::optional<engine::AnimationCurve>& Ui::GetElasticEase() {
    return App::GetUiElasticEase();
}

engine::TweenBuilder Ui::SetElasticEase(engine::TweenBuilder tween) {
    if (const auto& curve = GetElasticEase())
        tween.SetEase(*curve);
    else
        tween.SetEase(engine::Ease::OutElastic);
    return tween;
}

}  // namespace blockfall
