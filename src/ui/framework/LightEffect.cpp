/*
 * Measures the band and its parent one frame after enabling, then loops a sweep from one side to
 * the mirrored position on the other. Disabling kills the sequence but leaves the band where it
 * was.
 */
#include "src/ui/framework/LightEffect.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace blockfall {

float LightEffect::StartX(float w, float h, float degrees, float parentWidth) {
    const float a = glm::radians(360.0f - degrees);
    // Half the turned band's width plus half the parent's. With w 100, h 200, 330 degrees and a
    // parent 300 wide, a is 30 degrees and the result is -(86.6 + 100 + 300) / 2 = -243.3.
    return -(w * std::cos(a) + h * std::sin(a) + parentWidth) / 2.0f;
}

void LightEffect::OnEnable() {
    GetWorld().Tweens().Kill(lightSequence);
    StartRoutine(StartAfterLayout());
}

engine::Routine LightEffect::StartAfterLayout() {
    co_await engine::NextFrame{};
    engine::TweenManager& tweens = GetWorld().Tweens();
    engine::SceneObject* light = GetSceneObject().Find("Light");
    engine::RectTransform* band = light ? light->GetComponent<engine::RectTransform>() : nullptr;
    const engine::RectTransform* parent = GetComponent<engine::RectTransform>();
    if (!band || !parent) {
        engine::Log::Error("LightEffect needs a \"Light\" child and rectangles on both", GetName());
        co_return;
    }
    const engine::Vec2 size = band->GetSize();
    const float x0 = StartX(size.x, size.y, light->GetTransform().GetLocalEulerAngles().z, parent->GetSize().x);
    band->anchoredPosition.x = x0;
    // The alive check follows the band, not this component, because the band is what the tween
    // callbacks point to.
    const engine::Handle<engine::RectTransform> alive(band);
    engine::SequenceBuilder sweep = tweens.Sequence();
    // A round lasts 1 + 0.75 + 1 = 2.75 s; the final callback moves the band back to the left
    // while it is out of view.
    sweep.AppendInterval(PAUSE)
        .Append(tweens
                    .To([band] { return band->anchoredPosition.x; }, [band](float x) { band->anchoredPosition.x = x; },
                        -x0, SWEEP_DURATION)
                    .SetEase(engine::Ease::Linear))
        .AppendInterval(PAUSE)
        .AppendCallback([band, x0] { band->anchoredPosition.x = x0; })
        .SetLoops(-1)
        .SetUpdate(true)
        .SetTarget(this)
        .SetAlive([alive] { return alive.IsValid(); });
    lightSequence = sweep;
}

void LightEffect::OnDisable() {
    GetWorld().Tweens().Kill(lightSequence);
    lightSequence = {};
}

}  // namespace blockfall
