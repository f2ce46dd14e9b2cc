#pragma once
// The rectangle of a UI element inside its parent's: anchors (fractions of the parent's rectangle),
// the pivot (a fraction of its own), the pivot's offset from the anchors' reference point and the
// size beyond the anchors' span. The UI system places the object's Transform at the pivot, so local
// scale and rotation act about the pivot and Transform world positions are screen pixels.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};

    // Where this rectangle lands in a parent rectangle (both in the parent's units).
    struct Placement {
        Vec2 pivotPosition;  // in the parent's local space
        Rect rect;           // relative to the pivot
    };
    Placement Place(const Rect& parentRect) const;

    // Anchors at both corners of the parent, no offsets: fills the parent.
    void Stretch();
    // Collapsed anchors at `anchor` with the pivot there too, at `position`, of `size`.
    void Set(Vec2 anchor, Vec2 position, Vec2 size);

    // As of the last layout: the rectangle relative to the pivot in local units, its size, the
    // axis-aligned box on screen (pixels, origin bottom left), and local-to-screen.
    Rect GetRect() const { return rect; }
    Vec2 GetSize() const { return rect.Size(); }
    Rect GetScreenRect() const { return screenRect; }
    const Mat4& GetLocalToScreen() const { return localToScreen; }
    // A screen point carried into the rectangle's local units (relative to the pivot).
    Vec2 ScreenToLocal(Vec2 screen) const;

private:
    friend class UiSystem;
    Rect rect{{-50.0f, -50.0f}, {50.0f, 50.0f}};
    Rect screenRect;
    Mat4 localToScreen{1.0f};
};

}  // namespace engine
