#pragma once
// The game scene's descriptions of the challenges, handed to the challenges manager at start.
#include "engine/scene/Component.h"

namespace blockfall {

class Challenges : public engine::Component {
protected:
    void Start() override;
};

}  // namespace blockfall
