/*
 * Moves a content rectangle with the pointer and, with page snap, lets it glide to a page. A drag
 * runs through BeginDrag, Drag and EndDrag; EndDrag picks the page and SetPage stores the target
 * that Update then approaches. Later pages lie at more negative x positions of the content.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

int ScrollRect::GetPageCount() const {
    const RectTransform* target = content.Get();
    if (!target) return 0;
    int count = 0;
    for (const auto& child : target->GetSceneObject().Children())
        if (child->IsActiveSelf() && !child->IsDestroyed()) ++count;
    return count;
}

float ScrollRect::GetPageWidth() const {
    const RectTransform* view = GetComponent<RectTransform>();
    // The lower bound keeps EndDrag from dividing by zero when the view has no width.
    return view ? std::max(view->GetRect().Width(), 1e-3f) : 1.0f;
}

float ScrollRect::ScaleToLocal() const {
    const RectTransform* target = content.Get();
    // The length of the matrix's first column is the screen pixels per local unit along x; at 2, a
    // 10 pixel move is 5 units.
    const float scale = target ? glm::length(Vec2(target->GetLocalToScreen()[0])) : 1.0f;
    return scale > 1e-6f ? 1.0f / scale : 1.0f;
}

void ScrollRect::SetPage(int value, bool animated) {
    const int count = GetPageCount();
    const int next = count > 0 ? std::clamp(value, 0, count - 1) : 0;
    const bool changed = next != page;
    page = next;
    // Page 2 of a view 300 wide sits at -600.
    snapTargetX = -static_cast<float>(page) * GetPageWidth();
    snapping = animated;
    if (!animated)
        if (RectTransform* target = content.Get()) target->anchoredPosition.x = snapTargetX;
    // Runs last, so a handler sees the new page and target, though an animated glide has yet to
    // move.
    if (changed) onPageChanged.Invoke(page);
}

void ScrollRect::BeginDrag() {
    dragging = true;
    // Stops a running glide, which would otherwise resume after the release even without page
    // snap.
    snapping = false;
    if (const RectTransform* target = content.Get()) dragStartX = target->anchoredPosition.x;
}

void ScrollRect::Drag(Vec2 screenDelta) {
    RectTransform* target = content.Get();
    if (!target || !dragging) return;
    const Vec2 delta = screenDelta * ScaleToLocal();
    if (horizontal) target->anchoredPosition.x += delta.x;
    if (vertical) target->anchoredPosition.y += delta.y;
    ClampContent();
}

void ScrollRect::EndDrag() {
    if (!dragging) return;
    dragging = false;
    const RectTransform* target = content.Get();
    if (!pageSnap || !target || !horizontal) return;
    const float width = GetPageWidth();
    const float moved = dragStartX - target->anchoredPosition.x;  // positive: towards later pages
    int next = static_cast<int>(std::lround(-target->anchoredPosition.x / width));
    // With a width of 300 and a drag from 0 to -60, rounding gives page 0, but 60 exceeds the 45
    // needed, so page 1 is chosen.
    if (moved > PAGE_SWIPE_FRACTION * width) next = std::max(next, page + 1);
    if (moved < -PAGE_SWIPE_FRACTION * width) next = std::min(next, page - 1);
    next = std::clamp(next, page - 1, page + 1);  // one page per swipe
    SetPage(next, true);
}

void ScrollRect::ClampContent() {
    RectTransform* target = content.Get();
    if (!target || !horizontal) return;
    const int count = GetPageCount();
    const float width = GetPageWidth();
    // The lowest position shows the right end: -600 for three pages of 300, or -200 for content of
    // 500 in a view of 300. Content narrower than the view stays at 0.
    const float lowest = pageSnap ? -static_cast<float>(std::max(count - 1, 0)) * width
                                  : std::min(0.0f, width - target->GetRect().Width());
    target->anchoredPosition.x = std::clamp(target->anchoredPosition.x, lowest, 0.0f);
}

void ScrollRect::Update() {
    if (!snapping || dragging) return;
    RectTransform* target = content.Get();
    if (!target) return;
    const float dt = GetWorld().GetTime().unscaledDeltaTime;
    // The exponential makes the glide independent of the frame rate; at 1/60 s a step covers about
    // 21% of what remains.
    const float step = 1.0f - std::exp(-SNAP_RATE * dt);
    target->anchoredPosition.x += (snapTargetX - target->anchoredPosition.x) * step;
    // The approach never quite arrives by itself, so the last half unit is jumped.
    if (std::abs(snapTargetX - target->anchoredPosition.x) < 0.5f) {
        target->anchoredPosition.x = snapTargetX;
        snapping = false;
    }
}

}  // namespace engine
