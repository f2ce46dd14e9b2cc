#pragma once
// The game's ad network: the scheduler's zones bound to the mobile ads SDK. Every SDK event is
// posted to a queue that this component drains once a frame, so callbacks reach the scheduler on
// the frame loop. A rewarded ad answers exactly once: reward, failure or incomplete.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"
#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/MobileAds.h"
#include "src/services/ads/AdEventQueue.h"
#include "src/services/ads/AdProviderInterfaceBase.h"

namespace blockfall {

class AdProviderInterface : public AdProviderInterfaceBase {
public:
    // The network's ad units (the stand-in's test units).
    static constexpr const char* AD_ZONE_ID_INTERSTITIAL = "test-unit/interstitial";
    static constexpr const char* AD_ZONE_ID_BOTTOM_BANNER = "test-unit/banner";
    static constexpr const char* AD_ZONE_ID_REWARDED_1 = "test-unit/rewarded-1";
    static constexpr const char* AD_ZONE_ID_REWARDED_2 = "test-unit/rewarded-2";
    static constexpr const char* AD_ZONE_ID_REWARDED_3 = "test-unit/rewarded-3";
    static constexpr const char* AD_ZONE_ID_UNDEFINED = "undefined";
    // A reward event up to this long after the close still counts; seconds of real time.
    static constexpr float REWARDED_CALLBACK_DELAY = 0.05f;
    // The named query (bool) answering whether a full-screen ad covers the game.
    static constexpr const char* FULL_SCREEN_AD_QUERY = "IsFullScreenAdShowing";

    // Reads assets/config/AdsSdk.json with the command line's overrides applied.
    AdProviderInterface() = default;
    // Uses these SDK settings as they are (tests).
    explicit AdProviderInterface(sdk::ads::AdsSdkSettings settings) : givenSettings(std::move(settings)) {}
    ~AdProviderInterface() override;

    // "key=value" assignments over AdsSdk.json for components created afterwards (--ads-sdk).
    static void SetSdkOverrides(std::vector<std::string> assignments);

    void Init() override;
    void LoadRewardedAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) override;
    void ShowRewardedAd(const std::string& zoneName, const std::string& internalZoneName, ZoneCallback reward,
                        ZoneCallback failure, ZoneCallback incomplete, AdHandle data) override;
    void LoadInterstitialAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) override;
    void ShowInterstitialAd(const std::string& zoneName, AdHandle data) override;
    void ShowBannerAd(const std::string& zoneName, ZoneCallback success, LoadFailure failure) override;
    void HideBannerAd(const std::string& zoneName) override;
    std::string GetZoneId(const std::string& zoneName) const override;

    // The SDK (created when the component wakes).
    sdk::ads::MobileAds* GetSdk() const { return mobileAds.get(); }
    AdEventQueue& GetEventQueue() { return *queue; }

    bool adsInitialized = false;
    bool rewardedAdRewardSuccess = false;  // the reward of the rewarded ad on screen was earned
    std::shared_ptr<sdk::ads::BannerView> bottomBanner;
    // The interstitial whose load has not been answered yet, if any.
    std::shared_ptr<sdk::ads::InterstitialAd> loadingInterstitial;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    sdk::ads::AdsSdkSettings LoadSettings() const;
    engine::Routine CallAfterRealSeconds(float seconds, std::function<void()> action);

    std::optional<sdk::ads::AdsSdkSettings> givenSettings;
    std::shared_ptr<AdEventQueue> queue = std::make_shared<AdEventQueue>();
    std::unique_ptr<sdk::ads::MobileAds> mobileAds;  // after the queue: stopped before it goes
};

}  // namespace blockfall
