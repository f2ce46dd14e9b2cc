#pragma once
// A banner view for one ad unit, of a size at a position. Loaded, it shows until hidden or
// destroyed; a view that is never destroyed stays on screen, as a native one does.
#include <memory>
#include <mutex>
#include <string>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

class TestAdNetwork;

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(std::weak_ptr<TestAdNetwork> network, std::string adUnitId, AdSize size, AdPosition position)
        : network(std::move(network)), adUnitId(std::move(adUnitId)), size(size), position(position) {}
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    AdEvent<> OnBannerAdLoaded;
    AdEvent<AdError> OnBannerAdLoadFailed;

    // Loads (or refreshes) the banner; answered by one of the two events. Ignored while loading.
    void LoadAd(const AdRequest& request);
    void Hide();
    void Destroy();

    bool IsVisible() const;  // loaded, not hidden, not destroyed
    bool IsDestroyed() const;
    const std::string& GetAdUnitId() const { return adUnitId; }
    AdSize GetSize() const { return size; }
    AdPosition GetPosition() const { return position; }

private:
    std::weak_ptr<TestAdNetwork> network;
    std::string adUnitId;
    AdSize size;
    AdPosition position;
    mutable std::mutex mutex;
    bool loading = false;
    bool loaded = false;
    bool hidden = false;
    bool destroyed = false;
};

}  // namespace sdk::ads
