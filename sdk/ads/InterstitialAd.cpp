/*
 * Shows a loaded interstitial once and releases it from the network's live list when it is both
 * destroyed and off screen. Show, Destroy and OnClosed share the state and the destroyed flag
 * under the mutex.
 */
#include "sdk/ads/InterstitialAd.h"

#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {

void InterstitialAd::Show() {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) return;
    {
        std::lock_guard lock(mutex);
        if (destroyed || state != State::LOADED) return;
        if (net->GetSettings().showOutcome == ShowOutcome::FAILS_TO_SHOW) {
            state = State::FINISHED;
            return;
        }
    }
    // A refusal leaves the state LOADED, so Show can be called again later.
    if (!net->BeginShowing(shared_from_this())) return;
    std::lock_guard lock(mutex);
    state = State::SHOWING;
}

void InterstitialAd::Destroy() {
    bool onScreen = false;
    {
        std::lock_guard lock(mutex);
        if (destroyed) return;
        destroyed = true;
        onScreen = state == State::SHOWING;
    }
    if (onScreen) return;  // released once closed
    if (std::shared_ptr<TestAdNetwork> net = network.lock()) net->RemoveLive(this);
}

bool InterstitialAd::IsDestroyed() const {
    std::lock_guard lock(mutex);
    return destroyed;
}

void InterstitialAd::OnClosed(bool /*watchedToTheEnd*/) {
    bool release = false;
    {
        std::lock_guard lock(mutex);
        state = State::FINISHED;
        release = destroyed;
    }
    // Completes a Destroy that came while the ad was on screen; otherwise the later Destroy does
    // the release.
    if (!release) return;
    if (std::shared_ptr<TestAdNetwork> net = network.lock()) net->RemoveLive(this);
}

}  // namespace sdk::ads
