/*
 * Polls the level's counters each frame and turns their growth since the last look into quick runs
 * and rewards. The first frame of play only takes a baseline, and leaving the PLAYING state drops
 * it along with the run.
 */
#include "src/ui/hud/VerbalRewardTrigger.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "src/core/GameTime.h"
#include "src/gameplay/GameManager.h"
#include "src/ui/hud/ScoreGroup.h"

namespace blockfall {

void VerbalRewardTrigger::Reset() {
    watching = false;
    runLength = 0;
}

void VerbalRewardTrigger::Update() {
    const GameManager* level = GameManager::instance;
    ScoreGroup* score = GetComponent<ScoreGroup>();
    if (!level || !score || level->GetState() != GameManager::State::PLAYING) {
        Reset();
        return;
    }
    const int blocks = level->destroyedFirstCubeNum;
    const int swallowed = blocks + level->collectedGemNum + (level->keyCollected ? 1 : 0);
    const float now = GameTime::TimeSinceStart();
    if (!watching) {
        // Playing starts (or resumes after a revive): what was swallowed before counts for nothing.
        watching = true;
        lastSwallowed = swallowed;
        lastBlocks = blocks;
        return;
    }
    if (swallowed <= lastSwallowed) return;

    const VerbalRewardConfig& config = score->VerbalRewards();
    // A pause longer than the allowed gap starts a new run from 0.
    const int before = now - lastSwallowTime > config.runMaxGapSeconds ? 0 : runLength;
    runLength = before + (swallowed - lastSwallowed);
    lastSwallowTime = now;
    int tier = 0;
    // Only a step crossed by this change counts: going from 6 to 9 passes 8 and earns its tier,
    // going on to 10 earns nothing more. If several are crossed at once, the highest tier wins.
    for (const VerbalRewardConfig::RunStep& step : config.runSteps)
        if (before < step.swallowed && runLength >= step.swallowed) tier = std::max(tier, step.tier);

    const bool lastBlock = lastBlocks < level->totalFirstCubeNum && blocks >= level->totalFirstCubeNum;
    const bool levelGoesOn = level->collectedGemNum < level->totalGemNum || (level->hasKey && !level->keyCollected);
    if (lastBlock && levelGoesOn) tier = std::max(tier, config.lastBlockTier);

    lastSwallowed = swallowed;
    lastBlocks = blocks;
    if (tier > 0) score->ShowVerbalReward(tier);
}

}  // namespace blockfall
