/*
 * Pushes the edges of a rectangle that are anchored to the screen border inward by the unsafe
 * inset, less a margin. Insets come in screen pixels and are converted to canvas units through the
 * root canvas's reference height. The shifts are added to the rectangle's current values, so each
 * further call moves it again.
 */
#include "src/ui/framework/SafeAreaUiElement.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace blockfall {
namespace {

// The scaler of the root canvas above `object`, or null when none scales.
const engine::Canvas* ScalerAbove(const engine::SceneObject& object) {
    const engine::Canvas* scaler = nullptr;
    // Each canvas found replaces the last, so the topmost one wins; if that one does not scale,
    // the result is null even when a nested canvas does.
    for (const engine::SceneObject* node = &object; node; node = node->GetParent())
        if (const engine::Canvas* canvas = node->GetComponent<engine::Canvas>()) scaler = canvas;
    return scaler && scaler->scaleWithScreenSize ? scaler : nullptr;
}

}  // namespace

void SafeAreaUiElement::Adjust() {
    engine::UiSystem& ui = GetWorld().GetExtension<engine::UiSystem>();
    Adjust(ui.GetScreenSize(), ui.GetSafeArea());
}

void SafeAreaUiElement::Adjust(engine::Vec2 screenSize, const engine::Rect& safeArea) {
    if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
    if (!rectTransform) {
        engine::Log::Error("SafeAreaUiElement needs a RectTransform", GetName());
        return;
    }
    float s = 1.0f;
    float margin = NOTCHED_MARGIN_OFFSET;
    if (const engine::Canvas* scaler = ScalerAbove(GetSceneObject())) {
        const float referenceHeight = scaler->referenceResolution.y;
        // Canvas units per pixel, used for both axes. With a reference height of 1920 on a 2400
        // pixel screen, s is 0.8 and a 100 pixel inset becomes 80 units. The max avoids a division
        // by zero.
        s = referenceHeight / std::max(screenSize.y, 1.0f);
        margin = referenceHeight * NOTCHED_MARGIN_OFFSET / NOTCHED_MARGIN_OFFSET_REFERENCE_HEIGHT;
    }
    // Screen y grows upward, so the top inset is measured from max.y and the bottom one from
    // min.y.
    const float top = (screenSize.y - safeArea.max.y) * s;
    const float bottom = safeArea.min.y * s;
    const float left = safeArea.min.x * s;
    const float right = (screenSize.x - safeArea.max.x) * s;

    engine::RectTransform& rect = *rectTransform;
    const bool stretchesY = rect.anchorMin.y != rect.anchorMax.y;
    const bool stretchesX = rect.anchorMin.x != rect.anchorMax.x;
    // Moving one edge of a stretched rectangle keeps the other edge where it is: the size shrinks
    // by d and the pivot moves by the pivot's share of d.
    if (top != 0.0f && rect.anchorMax.y == 1.0f) {
        // An inset smaller than the margin makes d negative and moves the edge outward; a zero
        // inset skips the edge altogether.
        const float d = top - margin;
        if (stretchesY) {
            // With d = 40 and a pivot of 0.5, the height drops by 40 and the pivot by 20: the top
            // edge comes down 40 and the bottom stays.
            rect.sizeDelta.y -= d;
            rect.anchoredPosition.y -= d * rect.pivot.y;
        } else {
            rect.anchoredPosition.y -= d;
        }
    }
    if (bottom != 0.0f && rect.anchorMin.y == 0.0f) {
        const float d = bottom - margin;
        if (stretchesY) {
            rect.sizeDelta.y -= d;
            // Here the top edge stays, so the pivot rises by its distance from the top, as a share
            // of d.
            rect.anchoredPosition.y += d * (1.0f - rect.pivot.y);
        } else {
            rect.anchoredPosition.y += d;
        }
    }
    if (left != 0.0f && rect.anchorMin.x == 0.0f) {
        const float d = left - margin;
        if (stretchesX) {
            rect.sizeDelta.x -= d;
            rect.anchoredPosition.x += d * (1.0f - rect.pivot.x);
        } else {
            rect.anchoredPosition.x += d;
        }
    }
    if (right != 0.0f && rect.anchorMax.x == 1.0f) {
        const float d = right - margin;
        if (stretchesX) {
            rect.sizeDelta.x -= d;
            rect.anchoredPosition.x -= d * rect.pivot.x;
        } else {
            rect.anchoredPosition.x -= d;
        }
    }
}

}  // namespace blockfall
