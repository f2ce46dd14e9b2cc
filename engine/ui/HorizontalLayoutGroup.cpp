/*
 * Lays the active children of a rectangle out in a row by rewriting their anchors, sizes and
 * positions. Enabling registers the group with the UI system and disabling takes it off again.
 * Arranging reads the group's rectangle of the last layout and writes only the children's layout
 * inputs.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void HorizontalLayoutGroup::OnEnable() {
    GetWorld().GetExtension<UiSystem>().AddLayoutGroup(this);
}

void HorizontalLayoutGroup::OnDisable() {
    // The lookup may answer null, and then there is nothing to unregister from.
    if (UiSystem* ui = GetWorld().FindExtension<UiSystem>()) ui->RemoveLayoutGroup(this);
}

void HorizontalLayoutGroup::Arrange() {
    const RectTransform* own = GetComponent<RectTransform>();
    if (!own) return;
    std::vector<RectTransform*> children;
    for (const auto& child : GetSceneObject().Children())
        if (child->IsActiveSelf() && !child->IsDestroyed())
            if (RectTransform* rect = child->GetComponent<RectTransform>()) children.push_back(rect);
    if (children.empty()) return;
    const Rect area = own->GetRect();
    const float available = area.Width() - padding.x - padding.y;
    // The empty check above keeps the unsigned size from wrapping here and the share below from
    // dividing by zero.
    const float gaps = spacing * static_cast<float>(children.size() - 1);
    const float sharedWidth = (available - gaps) / static_cast<float>(children.size());
    float total = gaps;
    for (RectTransform* child : children) total += controlChildWidth ? sharedWidth : child->sizeDelta.x;
    // With 280 available after a left padding of 10 and a total of 220, a centred row starts at 10
    // + 30 = 40.
    float x = childAlignment == Alignment::LEFT     ? padding.x
              : childAlignment == Alignment::CENTER ? padding.x + (available - total) * 0.5f
                                                    : padding.x + available - total;
    for (RectTransform* child : children) {
        // Anchored at the group's left edge, so the offset from it is the position in the row.
        const float width = controlChildWidth ? sharedWidth : child->sizeDelta.x;
        child->anchorMin.x = child->anchorMax.x = 0.0f;
        child->sizeDelta.x = width;
        // The anchored position places the pivot, not the left edge, hence the pivot's share of
        // the width.
        child->anchoredPosition.x = x + child->pivot.x * width;
        if (controlChildHeight) {
            child->anchorMin.y = 0.0f;
            child->anchorMax.y = 1.0f;
            // The anchors span the full height, so the negative delta takes both paddings off; the
            // position then puts the bottom edge padding.w above the group's for any pivot.
            child->sizeDelta.y = -(padding.z + padding.w);
            child->anchoredPosition.y = padding.w - child->pivot.y * (padding.z + padding.w);
        }
        x += width + spacing;
    }
}

}  // namespace engine
