#pragma once
// A pooled burst of confetti: every particle system under it fires once each time it is handed out.
#include "src/core/ReusableObject.h"

namespace blockfall {

class IslandConfetti : public ReusableObject {
public:
    static constexpr int PARTICLES_PER_SYSTEM = 24;

    void OnStart() override;
};

}  // namespace blockfall
