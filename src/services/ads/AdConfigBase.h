#pragma once
// The ad scheduler's configuration: the shortest time between two interstitials.
#include "engine/scene/Component.h"

namespace blockfall {

class AdConfigBase : public engine::Component {
public:
    static constexpr float INTERSTITIAL_AD_INTERVAL = 0.0f;  // seconds

    static inline AdConfigBase* instance = nullptr;

    ~AdConfigBase() override;

    // Seconds between two interstitials at the least.
    virtual float GetInterstitialAdInterval() const { return INTERSTITIAL_AD_INTERVAL; }

protected:
    void Awake() override;
};

// The game's configuration: an interstitial may follow every level.
class AdConfig final : public AdConfigBase {
public:
    float GetInterstitialAdInterval() const override { return 0.0f; }
};

}  // namespace blockfall
