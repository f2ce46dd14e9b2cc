#pragma once
// The bonus-level win screen: the gems collected in the level, and a claim that multiplies them
// by CLAIM_MULTIPLIER for a rewarded ad; "no thanks" goes straight on to the next level.
#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class BonusWinMenu : public UiElement {
public:
    static constexpr int CLAIM_MULTIPLIER = 5;
    static constexpr int CLAIM_PARTICLE_COUNT = 75;
    static constexpr float RESTART_AFTER_CLAIM_DELAY = 2.1f;  // seconds
    static constexpr const char* BONUS_LEVEL_ZONE = "bonus-level";

    // The first bonus win screen shown; stays the instance while it lives.
    static inline BonusWinMenu* instance = nullptr;

    ~BonusWinMenu() override;

    void OnShow() override;
    void OnClaimPressed();
    void OnNoThanksPressed();

    // From being shown until a claim succeeds or the player declines.
    bool Showing() const { return showing; }
    int GetCollectedGems() const { return collectedGems; }

private:
    engine::Routine ShowSequence();
    engine::Routine RestartAfter(float seconds);

    engine::Handle<engine::SceneObject> banner;
    engine::Handle<engine::SceneObject> texts;
    engine::Handle<engine::SceneObject> collectedGroup;
    engine::Handle<engine::SceneObject> claimButton;
    engine::Handle<engine::SceneObject> noThanksButton;
    int collectedGems = 0;
    bool showing = false;
};

}  // namespace blockfall
