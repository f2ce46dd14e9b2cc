#pragma once
// A canvas group fades and gates input for its subtree. (Includes the canvas and image headers for
// the callers that set up full-screen fades with all three.)
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace engine {

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;               // multiplies the alpha of everything under it
    bool interactable = true;         // false makes the buttons under it ignore clicks
    bool blocksRaycasts = true;       // false lets pointer hits pass through the subtree
    bool ignoreParentGroups = false;  // groups above this one don't apply to its subtree

    // Whether the groups at and above `object` let its buttons be clicked.
    static bool IsInteractableAt(const SceneObject& object);
    // The alpha of the group chain at and above `object`.
    static float AlphaAt(const SceneObject& object);
};

}  // namespace engine
