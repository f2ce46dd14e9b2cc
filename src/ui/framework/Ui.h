#pragma once
// Static show, hide and fade operations on canvas groups, and the visibility rules of UI objects.
// Every tween here runs on unscaled time, so menus keep animating while a fail slows time down.
#include <optional>

#include "engine/tween/AnimationCurve.h"
#include "engine/tween/TweenBuilder.h"

namespace engine {
class CanvasGroup;
class SceneObject;
class World;
}  // namespace engine

namespace blockfall {

class Ui {
public:
    static constexpr float FADE_DURATION = 0.2f;  // seconds of a full fade at speed 1

    // FadeIn if `fade`, else MakeVisible; then, if `animated`, the appear animation of its elements.
    static void Show(engine::CanvasGroup& group, bool fade = false, bool animated = true, float fadeSpeed = 1.0f);
    // MakeInvisible when neither fading nor animated; else FadeOut, plus the disappear animation if animated.
    static void Hide(engine::CanvasGroup& group, bool fade = false, bool animated = true, float fadeSpeed = 1.0f);
    // Activates (from alpha 0 when it was hidden) and fades alpha to 1 over (1 - alpha) x 0.2 / speed s.
    static void FadeIn(engine::CanvasGroup& group, float speed = 1.0f, bool nonInteractableTillFullyActive = false);
    // Stops blocking at once and fades alpha to 0 over alpha x 0.2 / speed s, then deactivates.
    static void FadeOut(engine::CanvasGroup& group, float speed = 1.0f);
    // At once: active, alpha 1, blocking raycasts.
    static void MakeVisible(engine::CanvasGroup& group);
    // At once: inactive, alpha 0, not blocking raycasts.
    static void MakeInvisible(engine::CanvasGroup& group);
    // Stops the fade tweens of a group.
    static void StopFade(engine::CanvasGroup& group);
    // Appear(false) / Disappear(false) on the active, enabled animated elements under `parent`.
    static void PlayAppearAnimation(engine::SceneObject& parent);
    static void PlayDisappearAnimation(engine::SceneObject& parent);
    // Shows or hides an object; one with its own canvas stays active and switches its canvas and
    // its tree's layer ("UI" shown, "Default" hidden) instead.
    static void SetActive(engine::SceneObject& object, bool active);
    // Active in the hierarchy, and the nearest canvas at or above it (if any) is enabled.
    static bool IsActive(const engine::SceneObject& object);
    // Whether a UI raycast at the pointer position hits anything.
    static bool IsPointerOverUIObject(engine::World& world);
    // The application configuration's elastic curve (none when it has none).
    static const std::optional<engine::AnimationCurve>& GetElasticEase();
    // Eases a tween (a builder is a handle, so a temporary will do) with the configuration's elastic
    // curve, or the built-in out-elastic without one.
    static engine::TweenBuilder SetElasticEase(engine::TweenBuilder tween);
};

}  // namespace blockfall
