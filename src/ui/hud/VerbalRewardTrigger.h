#pragma once
// Gives the score display's verbal rewards at the moments a player cheers: a quick run of
// swallowed blocks (the longer the run, the higher the tier), and the last main block while gems
// or the key are still out (the very last object of a level is met by the win screen instead).
// On the score display's object; the moments are in its VerbalRewardConfig.
#include "engine/scene/Component.h"

namespace blockfall {

class ScoreGroup;

class VerbalRewardTrigger : public engine::Component {
public:
    int GetRunLength() const { return runLength; }

protected:
    void Update() override;

private:
    void Reset();

    int lastSwallowed = 0;
    int lastBlocks = 0;
    int runLength = 0;
    float lastSwallowTime = 0.0f;
    bool watching = false;  // a level is being played and its counts are the baseline
};

}  // namespace blockfall
