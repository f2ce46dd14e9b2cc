/*
 * Keeps at most one countdown pending: a win or fail starts it afresh, while Init or a revive
 * cancels it before the scene restarts.
 */
#include "src/gameplay/LevelAutoAdvance.h"

#include "src/core/EventManager.h"
#include "src/core/SceneTransitionManager.h"

namespace blockfall {

void LevelAutoAdvance::Start() {
    EventManager* events = EventManager::instance;
    if (!events) return;
    events->AddListener<Events::Core::Init>(this, [this] { StopAllRoutines(); });
    auto advance = [this] {
        // Dropping the earlier countdown first means a second verdict within 1.5 seconds still
        // leads to one restart, timed from the later verdict.
        StopAllRoutines();
        StartRoutine(AdvanceLater());
    };
    events->AddListener<Events::Progression::Win>(this, advance);
    events->AddListener<Events::Progression::Fail>(this, advance);
    // A revive cancels the move on: the level goes on.
    events->AddListener<Events::Progression::Revive>(this, [this] { StopAllRoutines(); });
}

engine::Routine LevelAutoAdvance::AdvanceLater() {
    co_await engine::WaitRealSeconds{ADVANCE_DELAY};
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
}

}  // namespace blockfall
