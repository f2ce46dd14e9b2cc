#pragma once
// A scroll view: dragging inside its rectangle moves the content; a drag past the input's drag
// threshold cancels the click of the button it began on. With page snap, the content's active
// children are pages one view wide, and a release settles on a page (the next one when the drag
// went past PAGE_SWIPE_FRACTION of a page).
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class ScrollRect final : public Component {
public:
    static constexpr float PAGE_SWIPE_FRACTION = 0.15f;  // of a page width
    static constexpr float SNAP_RATE = 14.0f;            // 1/s, exponential approach

    Handle<RectTransform> content;
    bool horizontal = true;
    bool vertical = false;
    bool pageSnap = false;
    UiEvent<int> onPageChanged;

    int GetPage() const { return page; }
    int GetPageCount() const;
    float GetPageWidth() const;
    // Moves to a page (clamped); without animation at once.
    void SetPage(int page, bool animated = true);
    bool IsDragging() const { return dragging; }

    // Called by the UI system with pointer movement in screen pixels.
    void BeginDrag();
    void Drag(Vec2 screenDelta);
    void EndDrag();

protected:
    void Update() override;

private:
    float ScaleToLocal() const;
    void ClampContent();

    bool dragging = false;
    bool snapping = false;
    int page = 0;
    float dragStartX = 0.0f;
    float snapTargetX = 0.0f;
};

}  // namespace engine
