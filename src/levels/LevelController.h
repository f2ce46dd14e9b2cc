#pragma once
// The root of a built level ("Level"): carries the level's own turn about the vertical axis.
#include "engine/scene/Component.h"

namespace blockfall {

class LevelController : public engine::Component {
public:
    float defaultYRotation = 0.0f;  // degrees, from the level file
};

}  // namespace blockfall
