#pragma once
// Tweens the HUD and the end screens share: scale, canvas-group alpha and image fill, all on
// unscaled time and dying with the object they animate.
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenBuilder.h"

namespace engine {
class CanvasGroup;
class Image;
class SceneObject;
}  // namespace engine

namespace blockfall::UiTweens {

// Scales the object's transform to `scale` over `seconds`.
engine::TweenBuilder ScaleTo(engine::SceneObject& object, engine::Vec3 scale, float seconds,
                             engine::Ease ease = engine::Ease::Linear);
// Fades the group's alpha to `alpha` over `seconds`.
engine::TweenBuilder FadeTo(engine::CanvasGroup& group, float alpha, float seconds,
                            engine::Ease ease = engine::Ease::Linear);
// Moves the image's fill amount to `amount` over `seconds`.
engine::TweenBuilder FillTo(engine::Image& image, float amount, float seconds, engine::Ease ease = engine::Ease::Linear);

}  // namespace blockfall::UiTweens
