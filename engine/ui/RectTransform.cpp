/*
 * Resolves anchors, pivot and offsets into a rectangle inside a parent. Place only computes;
 * storing the result for the getters is left to its caller.
 */
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform::Placement RectTransform::Place(const Rect& parent) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 anchorLow = parent.min + anchorMin * parentSize;
    const Vec2 anchorHigh = parent.min + anchorMax * parentSize;
    const Vec2 size = anchorHigh - anchorLow + sizeDelta;
    // The anchored position offsets the pivot from the point of the anchors' span under the pivot.
    const Vec2 pivotPosition = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    // For a parent from 0 to 200, anchors 0 and 1, a delta of -20 and a centred pivot, the pivot
    // lands at 100 and the rectangle runs from -90 to 90.
    const Vec2 low = -pivot * size;
    return {pivotPosition, {low, low + size}};
}

void RectTransform::Stretch() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    anchoredPosition = Vec2(0.0f);
    sizeDelta = Vec2(0.0f);
}

void RectTransform::Set(Vec2 anchor, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
    return Vec2(glm::inverse(localToScreen) * Vec4(screen, 0.0f, 1.0f));
}

}  // namespace engine
