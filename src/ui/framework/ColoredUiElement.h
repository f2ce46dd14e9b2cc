#pragma once
// Colours the image and the text on its object together.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class ColoredUiElement : public engine::Component {
public:
    void SetColor(engine::Color color);
};

}  // namespace blockfall
