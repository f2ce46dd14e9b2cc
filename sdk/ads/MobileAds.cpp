/*
 * Connects the game to one shared TestAdNetwork: construction builds the network and a persistent
 * scene object to draw its ads, and the calls here are forwarded to it or make ads that point back
 * at it. Banner views and interstitials are also registered as live, so the network keeps them
 * referenced until they are removed or it shuts down.
 */
#include "sdk/ads/MobileAds.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "sdk/ads/AdsSdkPresenter.h"
#include "sdk/ads/TestAdNetwork.h"

namespace sdk::ads {

// The settings are moved into the network, so mediation reads its name back from there; this
// relies on network being declared before mediation.
MobileAds::MobileAds(engine::World& world, AdsSdkSettings settings)
    : network(std::make_shared<TestAdNetwork>(std::move(settings))),
      mediation(network->GetSettings().mediationNetwork) {
    engine::SceneObject& object = world.CreateObject(OBJECT_NAME);
    object.AddComponent<AdsSdkPresenter>(network);
    world.DontDestroyOnLoad(object);
}

MobileAds::~MobileAds() {
    // The presenter sees the network gone and removes the test ads in its next frame.
    network->Shutdown();
}

void MobileAds::Initialize(std::function<void()> onInitializationComplete) {
    // A weak reference, because the event waits inside the network's own timers and a shared one
    // would make the network hold itself. MarkInitialized runs before the callback, so the check
    // in AnswerLoad already passes inside it.
    std::weak_ptr<TestAdNetwork> weak = network;
    network->Schedule(network->GetSettings().initLatencySeconds, [weak, done = std::move(onInitializationComplete)] {
        if (std::shared_ptr<TestAdNetwork> net = weak.lock()) net->MarkInitialized();
        if (done) done();
    });
}

// Not added to the live list, unlike the other two kinds, so a loaded ad waiting to be shown
// depends on the caller's pointer; BeginShowing holds it once it is on screen.
std::shared_ptr<RewardedAd> MobileAds::CreateRewardedAd(const std::string& adUnitId) {
    return std::make_shared<RewardedAd>(network, adUnitId);
}

std::shared_ptr<InterstitialAd> MobileAds::CreateInterstitialAd(const std::string& adUnitId) {
    auto ad = std::make_shared<InterstitialAd>(network, adUnitId);
    network->AddLive(ad);
    return ad;
}

std::shared_ptr<BannerView> MobileAds::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                        AdPosition position) {
    auto view = std::make_shared<BannerView>(network, adUnitId, size, position);
    network->AddLive(view);
    return view;
}

bool MobileAds::IsInitialized() const { return network->IsInitialized(); }
bool MobileAds::IsEventThread() const { return network->IsEventThread(); }
const AdsSdkSettings& MobileAds::GetSettings() const { return network->GetSettings(); }
int MobileAds::GetLoadRequestCount() const { return network->GetLoadRequestCount(); }
int MobileAds::GetLiveBannerViewCount() const { return static_cast<int>(network->GetLiveBannerViewCount()); }
int MobileAds::GetLiveInterstitialCount() const { return network->GetLiveInterstitialCount(); }
bool MobileAds::IsShowingFullScreenAd() const { return network->GetShowing() != nullptr; }

}  // namespace sdk::ads
