/*
 * Keeps a queue of timed events against a clock moved forward by Tick, and decides how each load
 * is answered. Schedule stores an event with its due time; Tick takes out what is due, hands it in
 * order to the SDK thread and waits for it. One mutex guards the clock, the queue, the generator
 * and the lists of ads, and it is released before events run, because they may call back into the
 * network.
 */
#include "sdk/ads/TestAdNetwork.h"

#include <algorithm>

namespace sdk::ads {

TestAdNetwork::TestAdNetwork(AdsSdkSettings settings) : settings(std::move(settings)), random(this->settings.seed) {}

void TestAdNetwork::Schedule(float delaySeconds, std::function<void()> event) {
    std::lock_guard lock(mutex);
    if (shutDown) return;
    timers.push_back({clock + std::max(0.0f, delaySeconds), nextOrder++, std::move(event)});
}

void TestAdNetwork::Tick(float seconds) {
    std::vector<Timer> due;
    {
        std::lock_guard lock(mutex);
        if (shutDown) return;
        clock += std::max(0.0f, seconds);
        // Half a microsecond of slack: a latency that is a whole number of frames falls due in
        // that frame despite float sums.
        auto isDue = [this](const Timer& timer) { return timer.due <= clock + 5e-7; };
        std::copy_if(timers.begin(), timers.end(), std::back_inserter(due), isDue);
        std::erase_if(timers, isDue);
    }
    if (due.empty()) return;
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // Done without the mutex, since an event may call Schedule or MarkInitialized, which lock it.
    // What an event schedules lands in timers after this batch was taken out, so even a zero delay
    // waits for the next Tick.
    for (Timer& timer : due) thread.Post(std::move(timer.event));
    thread.WaitUntilIdle();
}

void TestAdNetwork::Shutdown() {
    {
        std::lock_guard lock(mutex);
        shutDown = true;
        timers.clear();
        showing.reset();
        banners.clear();
        interstitials.clear();
    }
    // Once no event is being raised, nothing on the SDK thread holds the network any more.
    thread.WaitUntilIdle();
}

bool TestAdNetwork::IsInitialized() const {
    std::lock_guard lock(mutex);
    return initialized;
}

void TestAdNetwork::MarkInitialized() {
    std::lock_guard lock(mutex);
    initialized = true;
}

bool TestAdNetwork::DecideFill() {
    std::lock_guard lock(mutex);
    ++loadRequests;
    // The generator's raw output is fixed by the standard; distributions are not, so no
    // std::uniform_real_distribution here.
    const double roll = static_cast<double>(random()) / 4294967296.0;
    // Dividing 32 random bits by 2^32 gives a roll from 0 up to but not including 1, so a fill
    // rate of 1 fills every load and 0 fills none. At a rate of 0.25, an output of 1073741824
    // rolls exactly 0.25 and gets no fill.
    return roll < static_cast<double>(settings.fillRate);
}

void TestAdNetwork::AnswerLoad(const std::string& adUnitId, std::function<void()> loaded,
                               std::function<void(AdError)> failed) {
    if (!IsInitialized()) {
        Schedule(0.0f, [failed] { failed({AdError::INTERNAL_ERROR, "The Mobile Ads SDK is not initialised"}); });
        return;
    }
    if (adUnitId.empty() || adUnitId == "undefined") {
        Schedule(0.0f, [failed, adUnitId] { failed({AdError::INVALID_REQUEST, "Invalid ad unit id '" + adUnitId + "'"}); });
        return;
    }
    // Rolled before looking at the latency, so a load that is never answered still counts and uses
    // up one random number; the two rejections above do neither.
    const bool filled = DecideFill();
    if (!settings.loadLatencySeconds) return;  // the network never answers
    if (filled)
        Schedule(*settings.loadLatencySeconds, std::move(loaded));
    else
        Schedule(*settings.loadLatencySeconds, [failed] { failed({AdError::NO_FILL, "No fill"}); });
}

int TestAdNetwork::GetLoadRequestCount() const {
    std::lock_guard lock(mutex);
    return loadRequests;
}

bool TestAdNetwork::BeginShowing(std::shared_ptr<FullScreenAd> ad) {
    std::lock_guard lock(mutex);
    if (showing || shutDown) return false;
    showing = std::move(ad);
    return true;
}

void TestAdNetwork::EndShowing(const FullScreenAd* ad) {
    std::lock_guard lock(mutex);
    // Compared first, so that a late call for one ad cannot free the slot while another holds it.
    if (showing.get() == ad) showing.reset();
}

std::shared_ptr<FullScreenAd> TestAdNetwork::GetShowing() const {
    std::lock_guard lock(mutex);
    return showing;
}

void TestAdNetwork::AddLive(std::shared_ptr<BannerView> view) {
    std::lock_guard lock(mutex);
    if (!shutDown) banners.push_back(std::move(view));
}

void TestAdNetwork::AddLive(std::shared_ptr<InterstitialAd> ad) {
    std::lock_guard lock(mutex);
    if (!shutDown) interstitials.push_back(std::move(ad));
}

void TestAdNetwork::RemoveLive(const BannerView* view) {
    std::lock_guard lock(mutex);
    std::erase_if(banners, [view](const auto& live) { return live.get() == view; });
}

void TestAdNetwork::RemoveLive(const InterstitialAd* ad) {
    std::lock_guard lock(mutex);
    std::erase_if(interstitials, [ad](const auto& live) { return live.get() == ad; });
}

void TestAdNetwork::GetLiveBannerViews(std::vector<std::shared_ptr<BannerView>>& out) const {
    std::lock_guard lock(mutex);
    // The copied pointers keep the views alive for the caller even if they are removed from the
    // list meanwhile.
    out.assign(banners.begin(), banners.end());
}

int TestAdNetwork::GetLiveBannerViewCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(banners.size());
}

int TestAdNetwork::GetLiveInterstitialCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(interstitials.size());
}

}  // namespace sdk::ads
