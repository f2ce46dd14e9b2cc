#pragma once
// A small world with the buses, the clocks, analytics, a UI manager that records what the ads ask
// of it, and the ads stack on the desktop stand-in SDK: AdConfig, the network binding and the
// scheduler. Without a loading queue the scheduler initialises on the first frame.
#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "src/core/App.h"
#include "src/core/GameTime.h"
#include "src/services/ads/AdConfigBase.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/framework/UiManagerBase.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

namespace adstest {

// Initialised at once, every load answered after 0.1 s, test ads counting down 6 frames.
inline sdk::ads::AdsSdkSettings FastSdk() {
    sdk::ads::AdsSdkSettings settings;
    settings.initLatencySeconds = 0.0f;
    settings.loadLatencySeconds = 0.1f;
    settings.headlessCountdownFrames = 6;
    return settings;
}

// Records the UI methods the ads call, as "OnAdRequested" or "ShowMessage <text>".
class RecordingUiManager final : public blockfall::UiManagerBase {
public:
    std::vector<std::string> calls;

protected:
    void Awake() override {
        RegisterMethod("ShowMessage",
                       [this](const std::any& text) { calls.push_back("ShowMessage " + std::any_cast<std::string>(text)); });
        RegisterMethod("OnAdRequested", [this](const std::any&) { calls.push_back("OnAdRequested"); });
        RegisterMethod("OnAdRequestOver", [this](const std::any&) { calls.push_back("OnAdRequestOver"); });
    }
};

struct TestAdConfig final : blockfall::AdConfigBase {
    float interval = 0.0f;  // seconds
    float GetInterstitialAdInterval() const override { return interval; }
    // Takes the whole pacing, its interval included (before the scheduler's first frame).
    void UsePacing(const blockfall::AdPacingConfig& value) {
        SetPacing(value);
        interval = value.interstitialIntervalSeconds;
    }
};

template <class Provider = blockfall::AdProviderInterface>
class AdsWorld : public analyticstest::AnalyticsWorld {
public:
    explicit AdsWorld(const savetest::DataFolder& folder, sdk::ads::AdsSdkSettings sdkSettings = FastSdk(),
                      blockfall::AppConfig app = {}, float interstitialInterval = 0.0f)
        : AnalyticsWorld(folder), previousConfig(blockfall::App::currentConfig) {
        world.GetInput().SetSource(&input);
        managers->AddComponent<blockfall::App>(app);
        managers->AddComponent<blockfall::GameTime>();
        ui = world.CreateObject("UI").template AddComponent<RecordingUiManager>();
        config = managers->AddComponent<TestAdConfig>();
        config->interval = interstitialInterval;
        provider = managers->AddComponent<Provider>(std::move(sdkSettings));
        ads = managers->AddComponent<blockfall::AdManager>();
    }
    ~AdsWorld() {
        world.GetInput().SetSource(nullptr);
        blockfall::App::currentConfig = previousConfig;
    }

    void RunSeconds(float seconds) { RunFrames(static_cast<int>(std::lround(seconds * 60.0f))); }
    sdk::ads::MobileAds& Sdk() { return *provider->GetSdk(); }
    blockfall::AdManager::RewardedAdZoneState::State Slot(const std::string& zone) const {
        return ads->GetRewardedAdZoneState(zone)->state;
    }
    int CountDesign(const std::string& id) const {
        int n = 0;
        for (const std::string& each : DesignIds()) n += each == id;
        return n;
    }

    engine::ScriptedInput input;
    RecordingUiManager* ui = nullptr;
    TestAdConfig* config = nullptr;
    Provider* provider = nullptr;
    blockfall::AdManager* ads = nullptr;

private:
    blockfall::AppConfig previousConfig;
};

}  // namespace adstest
