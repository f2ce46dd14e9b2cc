/*
 * Reads the safe area once, at start, and lays the object's rectangle over it; later changes of
 * the screen are not followed.
 */
#include "src/devtools/SafeAreaIndicator.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace blockfall {
namespace {

// The nearest canvas, beginning with the object itself; null when there is none.
const engine::Canvas* CanvasAbove(const engine::SceneObject& object) {
    for (const engine::SceneObject* at = &object; at; at = at->GetParent())
        if (const engine::Canvas* canvas = at->GetComponent<engine::Canvas>()) return canvas;
    return nullptr;
}

}  // namespace

void SafeAreaIndicator::Start() {
    engine::RectTransform* rect = GetComponent<engine::RectTransform>();
    if (!rect) {
        engine::Log::Warning("SafeAreaIndicator needs a RectTransform on its object", GetName());
        return;
    }
    const engine::UiSystem& ui = GetWorld().GetExtension<engine::UiSystem>();
    const engine::Rect safeArea = ui.GetSafeArea();
    const float screenHeight = ui.GetScreenSize().y;
    const engine::Canvas* canvas = CanvasAbove(GetSceneObject());
    // With a reference height of 1920 on a screen 2400 high the scale is 0.8, so a safe area 2200
    // pixels high becomes 1760 units.
    const float scale = canvas && canvas->scaleWithScreenSize && screenHeight > 0.0f
                            ? canvas->referenceResolution.y / screenHeight
                            : 1.0f;
    // With both anchors on one point, sizeDelta is the full size, and the position counts from the
    // parent's zero corner.
    rect->anchorMin = rect->anchorMax = engine::Vec2(0.0f);
    rect->pivot = engine::Vec2(0.0f);
    rect->anchoredPosition = safeArea.min * scale;
    rect->sizeDelta = safeArea.Size() * scale;
}

}  // namespace blockfall
