#pragma once
// The root of a drawn UI tree. A root canvas covers the screen and scales its reference resolution
// to it; a canvas nested under another is drawn in place with its own enabled flag (disabling it
// hides its subtree without deactivating the objects).
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas final : public Component {
public:
    static constexpr float REFERENCE_WIDTH = 576.0f;  // canvas units
    static constexpr float REFERENCE_HEIGHT = 1280.0f;
    static constexpr float REFERENCE_PIXELS_PER_UNIT = 100.0f;  // sprite pixels per canvas unit at ppu 100

    int sortingOrder = 0;  // root canvases: higher draws on top
    // Scene data only for now: a nested canvas always draws in place, in its parent's order.
    bool overrideSorting = false;
    // The scaler of a root canvas: canvas units follow the reference resolution, matched on width
    // (0) or height (1) or between, in log space; off, a canvas unit is a screen pixel.
    bool scaleWithScreenSize = true;
    Vec2 referenceResolution{REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float matchWidthOrHeight = 1.0f;

    // Screen pixels per canvas unit at the last layout (1 for a nested canvas's own units too).
    float GetScaleFactor() const { return scaleFactor; }
    bool IsRootCanvas() const;
    // Screen pixels per canvas unit for a screen of that size under this canvas's scaler.
    float ComputeScaleFactor(Vec2 screenSize) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    float scaleFactor = 1.0f;
};

}  // namespace engine
