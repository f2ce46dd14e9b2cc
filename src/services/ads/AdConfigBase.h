#pragma once
// The ad scheduler's configuration: how interstitials are paced, and how long a rewarded ad handed
// to the network may take to report its outcome.
#include "engine/scene/Component.h"
#include "src/services/ads/AdPacingConfig.h"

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
    // The extras, the level gate and the restart rule of the pacing; the base has the plain rules.
    virtual const AdPacingConfig& GetPacing() const { return pacing; }
    // Replaces the pacing (tests, developer tools); the scheduler reads the interval at its start.
    void SetPacing(const AdPacingConfig& value) { pacing = value; }

    // Seconds of real time from handing a rewarded ad to the network until, without a reward,
    // failure or close reported, it counts as failed.
    float rewardedAdShowTimeout = REWARDED_AD_SHOW_TIMEOUT;

protected:
    void Awake() override;

    AdPacingConfig pacing;
};

// The game's configuration: the pacing of assets/config/AdPacing.json.
class AdConfig final : public AdConfigBase {
public:
    float GetInterstitialAdInterval() const override { return pacing.interstitialIntervalSeconds; }

protected:
    void Awake() override;
};

}  // namespace blockfall
