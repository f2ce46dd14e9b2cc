/*
 * Registers each canvas with the world's UiSystem while it is enabled, and works out root status
 * and screen scale on demand from the parent chain and the scaler fields.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

bool Canvas::IsRootCanvas() const {
    for (const SceneObject* node = GetSceneObject().GetParent(); node; node = node->GetParent())
        if (node->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::ComputeScaleFactor(Vec2 screen) const {
    if (!scaleWithScreenSize || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // The floor of one pixel keeps the logarithm finite for a zero-sized screen.
    const float logWidth = std::log2(std::max(screen.x, 1.0f) / referenceResolution.x);
    const float logHeight = std::log2(std::max(screen.y, 1.0f) / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With reference 576x1280, screen 1152x1280 and match 0.5, the logs are 1 and 0, giving 2^0.5,
    // about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::OnEnable() {
    GetWorld().GetExtension<UiSystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = GetWorld().FindExtension<UiSystem>()) ui->RemoveCanvas(this);
}

}  // namespace engine
