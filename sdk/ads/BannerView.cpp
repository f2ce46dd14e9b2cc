/*
 * Tracks one banner through loading, hiding and destruction as four flags under a mutex, from
 * which IsVisible is worked out. The load callbacks hold a shared pointer, so the view outlives a
 * pending answer.
 */
#include "sdk/ads/BannerView.h"

#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {

void BannerView::LoadAd(const AdRequest& /*request*/) {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) return;
    {
        std::lock_guard lock(mutex);
        if (destroyed || loading) return;
        loading = true;
    }
    std::shared_ptr<BannerView> self = shared_from_this();
    net->AnswerLoad(
        adUnitId,
        [self] {
            {
                std::lock_guard lock(self->mutex);
                self->loading = false;
                if (self->destroyed) return;
                self->loaded = true;
            }
            // Raised with the mutex released, since a handler may call LoadAd, Hide or Destroy,
            // which lock it.
            self->OnBannerAdLoaded.Raise();
        },
        [self](AdError error) {
            {
                std::lock_guard lock(self->mutex);
                self->loading = false;
                if (self->destroyed) return;
                // A failed refresh also takes down a banner that was already showing.
                self->loaded = false;
            }
            self->OnBannerAdLoadFailed.Raise(error);
        });
}

void BannerView::Hide() {
    std::lock_guard lock(mutex);
    // Nothing here sets it back, so later loads leave the view hidden.
    hidden = true;
}

void BannerView::Destroy() {
    {
        std::lock_guard lock(mutex);
        if (destroyed) return;
        destroyed = true;
    }
    if (std::shared_ptr<TestAdNetwork> net = network.lock()) net->RemoveLive(this);
}

bool BannerView::IsVisible() const {
    std::lock_guard lock(mutex);
    return loaded && !hidden && !destroyed;
}

bool BannerView::IsDestroyed() const {
    std::lock_guard lock(mutex);
    return destroyed;
}

}  // namespace sdk::ads
