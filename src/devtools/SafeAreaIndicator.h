#pragma once
// Marks the screen's safe area: when it starts, its rectangle takes the safe area's position and
// size, in the units of the canvas above it (reference height ÷ screen height; 1 without a scaler).
#include "engine/scene/Component.h"

namespace blockfall {

class SafeAreaIndicator : public engine::Component {
protected:
    void Start() override;
};

}  // namespace blockfall
