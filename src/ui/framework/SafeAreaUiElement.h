#pragma once
// Keeps an element clear of the screen's cut-outs: at the first level start its edges (when it
// stretches) or its whole rectangle move inward by each inset past a small margin.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Rect.h"

namespace blockfall {

class SafeAreaUiElement : public engine::Component {
public:
    static constexpr float NOTCHED_MARGIN_OFFSET = 13.0f;  // reference units left between a cut-out and the element
    static constexpr float NOTCHED_MARGIN_OFFSET_REFERENCE_HEIGHT = 1280.0f;

    // Moves the element inside the safe area; the manager calls it once.
    void Adjust();
    // The same for a given screen and safe rectangle (pixels, origin bottom left).
    void Adjust(engine::Vec2 screenSize, const engine::Rect& safeArea);

    engine::RectTransform* rectTransform = nullptr;
};

}  // namespace blockfall
