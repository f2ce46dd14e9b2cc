#pragma once
// What stands behind the desktop ads SDK: a simulated ad network that answers loads after the
// configured latency with the configured fill rate, on a clock advanced by the frame loop, and
// raises every event on the SDK's own thread. The frame waits while due events are raised, so a
// run with the same settings and seed gets its answers in the same frames.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sdk/common/SdkThread.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/AdsSdkSettings.h"

namespace sdk::ads {

class FullScreenAd;
class InterstitialAd;
class BannerView;

class TestAdNetwork : public std::enable_shared_from_this<TestAdNetwork> {
public:
    explicit TestAdNetwork(AdsSdkSettings settings);

    const AdsSdkSettings& GetSettings() const { return settings; }

    // Raises `event` on the SDK thread once `delaySeconds` of the clock have passed, at the next
    // tick at the earliest; events due together are raised in the order scheduled.
    void Schedule(float delaySeconds, std::function<void()> event);
    // Advances the clock (main thread) and raises what fell due; returns once they were raised.
    void Tick(float seconds);
    void Shutdown();  // drops pending events; nothing is raised afterwards

    bool IsEventThread() const { return thread.IsCurrent(); }
    bool IsInitialized() const;
    void MarkInitialized();
    // Whether the next load gets an ad; counts the load.
    bool DecideFill();
    int GetLoadRequestCount() const;
    // Answers one load for `adUnitId` as configured: `loaded` or `failed` on the SDK thread after
    // the latency (at the next tick when the SDK is not initialised or the unit id is not valid),
    // or never when loads never answer. The callbacks hold what they need alive until then.
    void AnswerLoad(const std::string& adUnitId, std::function<void()> loaded, std::function<void(AdError)> failed);

    // One full-screen ad at a time: false while another is on screen.
    bool BeginShowing(std::shared_ptr<FullScreenAd> ad);
    void EndShowing(const FullScreenAd* ad);
    std::shared_ptr<FullScreenAd> GetShowing() const;

    // Views and interstitials live from creation until destroyed, as native ones do.
    void AddLive(std::shared_ptr<BannerView> view);
    void AddLive(std::shared_ptr<InterstitialAd> ad);
    void RemoveLive(const BannerView* view);
    void RemoveLive(const InterstitialAd* ad);
    // Fills `out` (cleared first) with the live views; a reused vector makes this allocate nothing.
    void GetLiveBannerViews(std::vector<std::shared_ptr<BannerView>>& out) const;
    int GetLiveBannerViewCount() const;
    int GetLiveInterstitialCount() const;

private:
    struct Timer {
        double due;
        uint64_t order;
        std::function<void()> event;
    };

    AdsSdkSettings settings;
    mutable std::mutex mutex;
    double clock = 0.0;  // seconds
    uint64_t nextOrder = 0;
    std::vector<Timer> timers;
    bool initialized = false;
    bool shutDown = false;
    std::mt19937 random;
    int loadRequests = 0;
    std::shared_ptr<FullScreenAd> showing;
    std::vector<std::shared_ptr<BannerView>> banners;
    std::vector<std::shared_ptr<InterstitialAd>> interstitials;
    SdkThread thread{"Ads SDK"};  // last: stopped before the rest goes
};

}  // namespace sdk::ads
