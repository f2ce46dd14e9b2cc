#pragma once
// An interstitial ad for one ad unit: loaded once, shown once, then destroyed. It raises no event
// about being shown. Destroying it while it is on screen lets it finish; it is released when closed.
#include "sdk/ads/FullScreenAd.h"

namespace sdk::ads {

class InterstitialAd final : public FullScreenAd {
public:
    InterstitialAd(std::weak_ptr<TestAdNetwork> network, std::string adUnitId)
        : FullScreenAd(std::move(network), std::move(adUnitId), Format::INTERSTITIAL) {}

    // Puts the loaded ad on screen; does nothing when it is not loaded or another ad is on screen.
    void Show();
    void Destroy();
    bool IsDestroyed() const;

    void OnClosed(bool watchedToTheEnd) override;
};

}  // namespace sdk::ads
