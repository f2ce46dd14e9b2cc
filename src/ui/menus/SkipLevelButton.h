#pragma once
// The in-level menu's skip button: while the level is being played, time nearly stops and a
// rewarded ad is asked for; once it has been watched the level counts as skipped.
#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class SkipLevelButton : public engine::Component {
public:
    static constexpr float AD_TIME_SCALE = 0.001f;  // time scale while the ad is up
    static constexpr const char* SKIP_LEVEL_ZONE = "skip-level";

    // Asks for a rewarded ad of a zone; exactly one of the two callbacks is to run, now or later.
    using RewardedAdRequest =
        std::function<void(const std::string& zone, std::function<void()> onSuccess, std::function<void()> onFailure)>;

    ~SkipLevelButton() override;

    // How the ad is asked for: the ad manager unless replaced (tests script the answer).
    RewardedAdRequest requestRewardedAd;

    void OnPressed();
    // An ad asked for by this button has not answered yet.
    bool IsSkipPending() const { return pendingRequest != 0; }

protected:
    void Start() override;

private:
    void Answer(int request, bool watched);
    void CancelPending();

    int pendingRequest = 0;  // id of the unanswered request, 0 for none
    int lastRequest = 0;
};

}  // namespace blockfall
