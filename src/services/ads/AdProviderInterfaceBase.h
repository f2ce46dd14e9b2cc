#pragma once
// What the ad scheduler asks of an ad network: loading and showing rewarded and interstitial ads
// for internal zones, the banner, the unit id of a zone, and the network's options. Every callback
// must arrive on the frame loop, and each load is answered exactly once.
#include <any>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "src/services/ads/AdError.h"

namespace blockfall {

// A loaded ad as the provider hands it over; only the provider knows what is inside.
using AdHandle = std::any;

class AdProviderInterfaceBase : public engine::Component {
public:
    using LoadSuccess = std::function<void(const std::string& zone, AdHandle handle)>;
    using LoadFailure = std::function<void(const std::string& zone, AdError error)>;
    using ZoneCallback = std::function<void(const std::string& zone)>;

    static constexpr float NON_AGGRESSIVE_DELAY = 180.0f;          // seconds
    static constexpr float MANUAL_BANNER_REFRESH_INTERVAL = 60.0f;  // seconds

    static inline AdProviderInterfaceBase* instance = nullptr;

    ~AdProviderInterfaceBase() override;

    // Starts the ad network.
    virtual void Init() {}
    // Loads one rewarded ad for an internal zone.
    virtual void LoadRewardedAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) = 0;
    // Shows the rewarded ad `data` for placement `zoneName`: reward, failure (could not show) or
    // incomplete (closed without the reward), each with the placement zone.
    virtual void ShowRewardedAd(const std::string& zoneName, const std::string& internalZoneName, ZoneCallback reward,
                                ZoneCallback failure, ZoneCallback incomplete, AdHandle data) = 0;
    virtual void LoadInterstitialAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) = 0;
    virtual void ShowInterstitialAd(const std::string& zoneName, AdHandle data) = 0;
    // Loads and shows the banner.
    virtual void ShowBannerAd(const std::string& zoneName, ZoneCallback success, LoadFailure failure) = 0;
    virtual void HideBannerAd(const std::string& zoneName) = 0;
    // The network's unit id for an internal zone.
    virtual std::string GetZoneId(const std::string& zoneName) const = 0;
    virtual bool HasMultipleInterstitialZones() const { return false; }
    virtual bool IsAggressive() const { return true; }
    virtual float GetNonAggressiveDelay() const { return NON_AGGRESSIVE_DELAY; }
    virtual bool IsKillSwitchEnabled() const { return true; }
    virtual bool RequiresManualBannerRefresh() const { return false; }
    virtual float GetManualBannerRefreshInterval() const { return MANUAL_BANNER_REFRESH_INTERVAL; }
    virtual bool IsUserWaitingForRewardedAdOk() const { return false; }

protected:
    void Awake() override;
};

}  // namespace blockfall
