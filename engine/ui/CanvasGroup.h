#pragma once
// UI grouping components: a canvas draws its subtree; a canvas group fades and gates input for it.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

// The root of a drawn UI tree; disabling the component hides the whole tree.
class Canvas final : public Component {
public:
    int sortingOrder = 0;  // higher draws on top
    bool overrideSorting = false;
};

// A rectangle filled with a colour (and later a sprite) inside a canvas.
class Image final : public Component {
public:
    Color color{1.0f};
};

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;           // multiplies the alpha of everything under it
    bool interactable = true;     // false makes the buttons under it ignore input
    bool blocksRaycasts = true;   // false lets pointer hits pass through
    bool ignoreParentGroups = false;
};

}  // namespace engine
