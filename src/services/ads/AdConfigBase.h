#pragma once
// The ad scheduler's configuration: the shortest time between two interstitials, and how long a
// rewarded ad handed to the network may take to report its outcome.
#include "engine/scene/Component.h"

namespace blockfall {

class AdConfigBase : public engine::Component {
public:
    static constexpr float INTERSTITIAL_AD_INTERVAL = 0.0f;  // seconds
    // Seconds of real time: long enough for a video with its end card, short enough that a player
    // whose ad never reports back is not held for the rest of the level.
    static constexpr float REWARDED_AD_SHOW_TIMEOUT = 120.0f;

    static inline AdConfigBase* instance = nullptr;

    ~AdConfigBase() override;

    // Seconds between two interstitials at the least.
    virtual float GetInterstitialAdInterval() const { return INTERSTITIAL_AD_INTERVAL; }

    // Seconds of real time from handing a rewarded ad to the network until, without a reward,
    // failure or close reported, it counts as failed.
    float rewardedAdShowTimeout = REWARDED_AD_SHOW_TIMEOUT;

protected:
    void Awake() override;
};

// The game's configuration: an interstitial may follow every level.
class AdConfig final : public AdConfigBase {
public:
    float GetInterstitialAdInterval() const override { return 0.0f; }
};

}  // namespace blockfall
