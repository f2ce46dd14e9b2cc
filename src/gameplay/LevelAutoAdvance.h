#pragma once
// Moves on to the next level by itself a moment after a win or a fail, so play goes on while the
// game has no end screens to ask the player.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class LevelAutoAdvance : public engine::Component {
public:
    static constexpr float ADVANCE_DELAY = 1.5f;  // seconds of real time after the verdict

protected:
    void Start() override;

private:
    engine::Routine AdvanceLater();
};

}  // namespace blockfall
