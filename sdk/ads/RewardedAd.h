#pragma once
// A rewarded ad for one ad unit: loaded once, shown once. Shown, it earns its reward only when
// watched to the end; closing it earlier reports only the close.
#include "sdk/ads/FullScreenAd.h"

namespace sdk::ads {

class RewardedAd final : public FullScreenAd {
public:
    RewardedAd(std::weak_ptr<TestAdNetwork> network, std::string adUnitId)
        : FullScreenAd(std::move(network), std::move(adUnitId), Format::REWARDED) {}

    AdEvent<Reward> OnUserEarnedReward;
    AdEvent<> OnAdClosed;
    AdEvent<AdError> OnAdFailedToShow;

    // Puts the loaded ad on screen; OnAdFailedToShow when it is not loaded, was shown already,
    // another ad is on screen or the network fails to show it.
    void Show();

    void OnCountdownFinished() override;
    void OnClosed(bool watchedToTheEnd) override;

private:
    bool earned = false;
};

}  // namespace sdk::ads
