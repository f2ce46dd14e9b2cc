/*
 * Takes a rewarded ad from the request to show it to its last event. Show claims the network's
 * single full-screen slot; the test screen then reports the end of the countdown and the close,
 * and those two calls decide which events follow. Events go through Schedule, so handlers run on
 * the SDK thread in a later tick and not inside these calls.
 */
#include "sdk/ads/RewardedAd.h"

#include <optional>

#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {

void RewardedAd::Show() {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) return;
    auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
    std::optional<AdError> error;
    {
        std::lock_guard lock(mutex);
        // A used ad is told apart first, so that it does not get the message for one that was not
        // loaded.
        if (destroyed || state == State::SHOWING || state == State::FINISHED)
            error = AdError{AdError::NOT_READY, "The ad has already been shown"};
        else if (state != State::LOADED)
            error = AdError{AdError::NOT_READY, "The ad is not loaded"};
        else if (net->GetSettings().showOutcome == ShowOutcome::FAILS_TO_SHOW) {
            // A failed show uses the ad up. A refusal by BeginShowing below leaves it LOADED, so
            // Show can be tried again later.
            state = State::FINISHED;
            error = AdError{AdError::INTERNAL_ERROR, "The test ad failed to show"};
        }
    }
    if (!error && !net->BeginShowing(self)) error = AdError{AdError::NOT_READY, "Another ad is on screen"};
    if (error) {
        net->Schedule(0.0f, [self, error = *error] { self->OnAdFailedToShow.Raise(error); });
        return;
    }
    std::lock_guard lock(mutex);
    state = State::SHOWING;
}

void RewardedAd::OnCountdownFinished() {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net || net->GetSettings().showOutcome != ShowOutcome::WATCHED) return;
    earned = true;
    if (net->GetSettings().rewardAfterCloseSeconds) return;  // sent after the close
    auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
    net->Schedule(0.0f, [self] { self->OnUserEarnedReward.Raise(Reward{}); });
}

void RewardedAd::OnClosed(bool /*watchedToTheEnd*/) {
    {
        std::lock_guard lock(mutex);
        state = State::FINISHED;
    }
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net || net->GetSettings().showOutcome == ShowOutcome::NEVER_ANSWERS) return;
    auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
    net->Schedule(0.0f, [self] { self->OnAdClosed.Raise(); });
    // The close comes first even with a delay of zero, as events with equal due times keep their
    // order. At clock 10 with a delay of 2, the close falls due at 10 and the reward at 12.
    if (earned && net->GetSettings().rewardAfterCloseSeconds)
        net->Schedule(*net->GetSettings().rewardAfterCloseSeconds,
                      [self] { self->OnUserEarnedReward.Raise(Reward{}); });
}

}  // namespace sdk::ads
