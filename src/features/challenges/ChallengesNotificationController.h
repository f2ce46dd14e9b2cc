#pragma once
// Marks the start menu's challenges button until the player has started a challenge, once the
// player has come far enough. Polls every frame and fades the button's marker in when it becomes
// due and out once a challenge was played.
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class ChallengesNotificationController : public engine::Component {
public:
    static constexpr int MIN_LEVEL = 20;        // common level from which the marker shows
    static constexpr float FADE_DURATION = 0.3f;  // seconds of real time

    // The common level is at least MIN_LEVEL and no challenge has ever been started.
    static bool ShouldShow();

    bool IsMarkerShown() const { return shown; }

protected:
    void Update() override;

private:
    void Fade(bool in);

    bool shown = false;
    engine::TweenHandle fade;
};

}  // namespace blockfall
