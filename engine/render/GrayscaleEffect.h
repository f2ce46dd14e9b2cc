#pragma once
// An image effect of a camera: once the camera has drawn, its view is turned to shades of grey.
#include "engine/scene/Component.h"

namespace engine {

class GrayscaleEffect final : public Component {
public:
    float amount = 1.0f;  // 0 keeps the colours, 1 is fully grey
};

}  // namespace engine
