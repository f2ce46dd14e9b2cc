#pragma once
// What rewarded and interstitial ads share: loading for an ad unit, and being the one ad on
// screen, drawn by the SDK's test ad screen.
#include <memory>
#include <mutex>
#include <string>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

class TestAdNetwork;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    enum class Format { REWARDED, INTERSTITIAL };

    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdEvent<> OnAdLoaded;
    AdEvent<AdError> OnAdFailedToLoad;

    // Loads one ad; answered by OnAdLoaded or OnAdFailedToLoad. Ignored while loading, loaded or shown.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    const std::string& GetAdUnitId() const { return adUnitId; }
    Format GetFormat() const { return format; }

    // The test ad screen's reports, on the frame loop: the countdown ran out; the ad was closed.
    virtual void OnCountdownFinished() {}
    virtual void OnClosed(bool watchedToTheEnd) = 0;

protected:
    enum class State { NEW, LOADING, LOADED, FAILED, SHOWING, FINISHED };

    FullScreenAd(std::weak_ptr<TestAdNetwork> network, std::string adUnitId, Format format)
        : network(std::move(network)), adUnitId(std::move(adUnitId)), format(format) {}

    mutable std::mutex mutex;
    State state = State::NEW;
    bool destroyed = false;
    std::weak_ptr<TestAdNetwork> network;

private:
    std::string adUnitId;
    Format format;
};

}  // namespace sdk::ads
