#pragma once
// The mobile ads SDK as the game uses it: initialisation with a completion callback, the
// mediation adapter, and rewarded ads, interstitial ads and banner views for ad units. Every event
// arrives on the SDK's own thread, never on the frame loop's.
//
// This desktop stand-in really shows its ads: a full-screen test ad drawn by the engine over the
// game (a title, a countdown, a close button once it has run out) and a banner strip at the
// bottom of the screen. Without a window to click in, the test ad closes by itself at the end of
// its countdown of frames. Fill rate, latency and what a shown ad does come from AdsSdkSettings.
#include <functional>
#include <memory>
#include <string>

#include "sdk/ads/AdTypes.h"
#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/InterstitialAd.h"
#include "sdk/ads/MediationAdapter.h"
#include "sdk/ads/RewardedAd.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace sdk::ads {

class TestAdNetwork;

class MobileAds {
public:
    static constexpr const char* OBJECT_NAME = "AdsSdk";  // the persistent object that draws the ads

    // Creates the SDK's object in `world`; its frames advance the SDK's clock.
    MobileAds(engine::World& world, AdsSdkSettings settings);
    // Stops the SDK thread; no event is raised afterwards and the test ads go away.
    ~MobileAds();
    MobileAds(const MobileAds&) = delete;
    MobileAds& operator=(const MobileAds&) = delete;

    // Starts the SDK; `onInitializationComplete` is called on the SDK thread once it is ready.
    void Initialize(std::function<void()> onInitializationComplete);
    MediationAdapter& GetMediationAdapter() { return mediation; }

    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId);
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId);
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position);

    // What the stand-in tells tests and tools.
    bool IsInitialized() const;
    bool IsEventThread() const;
    const AdsSdkSettings& GetSettings() const;
    int GetLoadRequestCount() const;        // loads that reached the network
    int GetLiveBannerViewCount() const;     // created and not destroyed
    int GetLiveInterstitialCount() const;   // created and not yet released
    bool IsShowingFullScreenAd() const;

private:
    std::shared_ptr<TestAdNetwork> network;
    MediationAdapter mediation;
};

}  // namespace sdk::ads
