/*
 * Loads a full-screen ad by moving its state from LOADING to LOADED or FAILED when the network
 * answers. An ad destroyed meanwhile keeps its state and raises no event.
 */
#include "sdk/ads/FullScreenAd.h"

#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {

void FullScreenAd::LoadAd(const AdRequest& /*request*/) {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) return;
    {
        std::lock_guard lock(mutex);
        // Only NEW and FAILED pass, so a failed load can be retried on the same object, while a
        // finished ad cannot be loaded again.
        if (destroyed || state == State::LOADING || state == State::LOADED || state == State::SHOWING ||
            state == State::FINISHED)
            return;
        state = State::LOADING;
    }
    // The SDK keeps an ad that is loading alive until it has answered.
    std::shared_ptr<FullScreenAd> self = shared_from_this();
    net->AnswerLoad(
        adUnitId,
        [self] {
            {
                std::lock_guard lock(self->mutex);
                if (self->destroyed) return;
                self->state = State::LOADED;
            }
            self->OnAdLoaded.Raise();
        },
        [self](AdError error) {
            {
                std::lock_guard lock(self->mutex);
                if (self->destroyed) return;
                self->state = State::FAILED;
            }
            self->OnAdFailedToLoad.Raise(error);
        });
}

bool FullScreenAd::IsLoaded() const {
    std::lock_guard lock(mutex);
    return state == State::LOADED && !destroyed;
}

}  // namespace sdk::ads
