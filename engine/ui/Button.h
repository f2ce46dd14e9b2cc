#pragma once
// A clickable element: onClick runs on a click while the button and every canvas group above it
// are interactable.
#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button final : public Component {
public:
    bool interactable = true;
    UiEvent<> onClick;

    // Its own flag, enabled, and the canvas groups above it (up to one ignoring its parents).
    bool IsInteractable() const;
};

}  // namespace engine
