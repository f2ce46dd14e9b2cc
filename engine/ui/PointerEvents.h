#pragma once
// Pointer handlers added at run time. The UI system sends a press to the nearest object at or
// above the topmost hit that has a Button or PointerEvents; the release goes to the same object,
// and a click follows when the release lands on it again without a drag having begun.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {

struct PointerEventData {
    Vec2 position{0.0f};       // screen pixels, origin bottom left
    Vec2 pressPosition{0.0f};  // where the press began
};

class PointerEvents final : public Component {
public:
    // Called whatever the canvas groups' interactable flags say (a press sound plays even on a
    // locked button); Button's onClick is the gated one.
    UiEvent<const PointerEventData&> onPointerDown;
    UiEvent<const PointerEventData&> onPointerUp;
    UiEvent<const PointerEventData&> onClick;
};

}  // namespace engine
