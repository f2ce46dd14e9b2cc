#include "src/services/ads/AdProviderInterface.h"

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/MessageManager.h"

namespace blockfall {
namespace {

std::vector<std::string>& SdkOverrides() {
    static std::vector<std::string> overrides;
    return overrides;
}

// One show's answer: whichever of reward, failure and incomplete comes first is the only one.
struct ShownRewardedAd {
    bool answered = false;
    bool rewardEarned = false;
    bool closed = false;
};

// The SDK's handlers reach the queue weakly: an answer waiting in it may hold the very ad whose
// handler posted it, and a strong reference would keep both alive for good.
void PostTo(const std::weak_ptr<AdEventQueue>& events, std::function<void()> action) {
    if (std::shared_ptr<AdEventQueue> queue = events.lock()) queue->Post(std::move(action));
}

}  // namespace

AdProviderInterface::~AdProviderInterface() = default;

void AdProviderInterface::SetSdkOverrides(std::vector<std::string> assignments) {
    SdkOverrides() = std::move(assignments);
}

sdk::ads::AdsSdkSettings AdProviderInterface::LoadSettings() const {
    if (givenSettings) return *givenSettings;
    const std::filesystem::path file =
        engine::Paths::Current().assets / "config" / sdk::ads::AdsSdkSettings::FILE_NAME;
    std::string error;
    sdk::ads::AdsSdkSettings settings;
    if (std::optional<sdk::ads::AdsSdkSettings> loaded = sdk::ads::AdsSdkSettings::Load(file, error))
        settings = std::move(*loaded);
    else
        engine::Log::Error("Ads: " + error + "; using the SDK's defaults");
    for (const std::string& assignment : SdkOverrides())
        if (!settings.Apply(assignment, error)) engine::Log::Error("Ads: --ads-sdk " + assignment + ": " + error);
    return settings;
}

void AdProviderInterface::Awake() {
    AdProviderInterfaceBase::Awake();
    mobileAds = std::make_unique<sdk::ads::MobileAds>(GetWorld(), LoadSettings());
}

void AdProviderInterface::Start() {
    // Scripted players (the bot, tests) wait with their first touch until no ad covers the game.
    engine::Handle<AdProviderInterface> self(this);
    if (MessageManager::instance)
        MessageManager::instance->Listen(FULL_SCREEN_AD_QUERY, [self] {
            const AdProviderInterface* provider = self.Get();
            return provider && provider->mobileAds && provider->mobileAds->IsShowingFullScreenAd();
        });
}

void AdProviderInterface::Update() { queue->Drain(); }

void AdProviderInterface::OnDestroy() {
    if (bottomBanner) bottomBanner->Destroy();
    bottomBanner.reset();
    if (loadingInterstitial) loadingInterstitial->Destroy();
    loadingInterstitial.reset();
}

engine::Routine AdProviderInterface::CallAfterRealSeconds(float seconds, std::function<void()> action) {
    co_await engine::WaitRealSeconds{seconds};
    action();
}

void AdProviderInterface::Init() {
    sdk::ads::MediationAdapter& mediation = mobileAds->GetMediationAdapter();
    mediation.Initialize();
    mediation.SetConsent(false);
    std::weak_ptr<AdEventQueue> events = queue;
    engine::Handle<AdProviderInterface> self(this);
    mobileAds->Initialize([events, self] {
        PostTo(events, [self] {
            if (AdProviderInterface* provider = self.Get()) provider->adsInitialized = true;
        });
    });
}

void AdProviderInterface::LoadRewardedAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) {
    if (!adsInitialized) {
        if (failure) failure(zoneName, AdError::TRY_LATER);
        return;
    }
    std::shared_ptr<sdk::ads::RewardedAd> ad = mobileAds->CreateRewardedAd(GetZoneId(zoneName));
    std::weak_ptr<AdEventQueue> events = queue;
    std::weak_ptr<sdk::ads::RewardedAd> weak = ad;
    ad->OnAdLoaded.Subscribe([events, weak, zoneName, success] {
        // The handle travels with the posted answer; the ad holds no reference to itself.
        PostTo(events, [ad = weak.lock(), zoneName, success] {
            if (success) success(zoneName, AdHandle(ad));
        });
    });
    ad->OnAdFailedToLoad.Subscribe([events, zoneName, failure](const sdk::ads::AdError&) {
        PostTo(events, [zoneName, failure] {
            if (failure) failure(zoneName, AdError::TRY_LATER);
        });
    });
    ad->LoadAd(sdk::ads::AdRequest{});
}

void AdProviderInterface::ShowRewardedAd(const std::string& zoneName, const std::string& internalZoneName,
                                         ZoneCallback reward, ZoneCallback failure, ZoneCallback incomplete,
                                         AdHandle data) {
    rewardedAdRewardSuccess = false;
    const auto* held = std::any_cast<std::shared_ptr<sdk::ads::RewardedAd>>(&data);
    if (!held || !*held) {
        engine::Log::Warning("Ads: no loaded rewarded ad for \"" + internalZoneName + "\" to show");
        if (failure) failure(zoneName);
        return;
    }
    std::shared_ptr<sdk::ads::RewardedAd> ad = *held;
    auto shown = std::make_shared<ShownRewardedAd>();
    std::weak_ptr<AdEventQueue> events = queue;
    engine::Handle<AdProviderInterface> self(this);

    // The reward is paid once the ad has closed, in front of the player: a network that reports
    // it while the ad is still up (at the end of its countdown, before the close button) is held
    // back until the close.
    ad->OnUserEarnedReward.Subscribe([events, self, shown, zoneName, reward](const sdk::ads::Reward&) {
        PostTo(events, [self, shown, zoneName, reward] {
            AdProviderInterface* provider = self.Get();
            if (!provider) return;
            shown->rewardEarned = true;
            provider->rewardedAdRewardSuccess = true;
            if (!shown->closed) return;  // the close pays it
            provider->StartRoutine(provider->CallAfterRealSeconds(REWARDED_CALLBACK_DELAY, [shown, zoneName, reward] {
                if (shown->answered) return;  // incomplete was reported already: a late reward is ignored
                shown->answered = true;
                if (reward) reward(zoneName);
            }));
        });
    });
    ad->OnAdClosed.Subscribe([events, self, shown, zoneName, reward, incomplete] {
        PostTo(events, [self, shown, zoneName, reward, incomplete] {
            AdProviderInterface* provider = self.Get();
            if (!provider) return;
            shown->closed = true;
            // A reward event arriving up to the delay after the close still counts.
            provider->StartRoutine(
                provider->CallAfterRealSeconds(REWARDED_CALLBACK_DELAY, [shown, zoneName, reward, incomplete] {
                    if (shown->answered) return;
                    shown->answered = true;
                    if (shown->rewardEarned) {
                        if (reward) reward(zoneName);
                    } else if (incomplete) {
                        incomplete(zoneName);
                    }
                }));
        });
    });
    ad->OnAdFailedToShow.Subscribe([events, shown, zoneName, failure](const sdk::ads::AdError&) {
        PostTo(events, [shown, zoneName, failure] {
            if (shown->answered) return;
            shown->answered = true;
            if (failure) failure(zoneName);
        });
    });
    ad->Show();
}

void AdProviderInterface::LoadInterstitialAd(const std::string& zoneName, LoadSuccess success, LoadFailure failure) {
    if (!adsInitialized) {
        if (failure) failure(zoneName, AdError::TRY_LATER);
        return;
    }
    // The scheduler asks again only once it has given up on the load before: that ad is destroyed,
    // as a new banner view replaces the old one, so unanswered loads do not pile up in the SDK.
    if (loadingInterstitial) loadingInterstitial->Destroy();
    std::shared_ptr<sdk::ads::InterstitialAd> ad = mobileAds->CreateInterstitialAd(GetZoneId(zoneName));
    loadingInterstitial = ad;
    std::weak_ptr<AdEventQueue> events = queue;
    engine::Handle<AdProviderInterface> self(this);
    std::weak_ptr<sdk::ads::InterstitialAd> weak = ad;
    auto answered = [self](const std::shared_ptr<sdk::ads::InterstitialAd>& ad) {
        AdProviderInterface* provider = self.Get();
        if (provider && provider->loadingInterstitial == ad) provider->loadingInterstitial.reset();
    };
    ad->OnAdLoaded.Subscribe([events, weak, zoneName, success, answered] {
        PostTo(events, [ad = weak.lock(), zoneName, success, answered] {
            answered(ad);
            if (success) success(zoneName, AdHandle(ad));
        });
    });
    ad->OnAdFailedToLoad.Subscribe([events, weak, zoneName, failure, answered](const sdk::ads::AdError&) {
        PostTo(events, [ad = weak.lock(), zoneName, failure, answered] {
            answered(ad);
            if (failure) failure(zoneName, AdError::TRY_LATER);
            if (ad) ad->Destroy();
        });
    });
    ad->LoadAd(sdk::ads::AdRequest{});
}

void AdProviderInterface::ShowInterstitialAd(const std::string& zoneName, AdHandle data) {
    const auto* held = std::any_cast<std::shared_ptr<sdk::ads::InterstitialAd>>(&data);
    if (!held || !*held) {
        engine::Log::Warning("Ads: no loaded interstitial for \"" + zoneName + "\" to show");
        return;
    }
    (*held)->Show();
    // Shown once and never again: the SDK releases it when it closes (at once if it could not show).
    (*held)->Destroy();
}

void AdProviderInterface::ShowBannerAd(const std::string& zoneName, ZoneCallback success, LoadFailure failure) {
    if (!adsInitialized) {
        if (failure) failure(zoneName, AdError::TRY_LATER);
        return;
    }
    // A new view replaces the old one, which would otherwise stay on screen for good.
    if (bottomBanner) bottomBanner->Destroy();
    bottomBanner = mobileAds->CreateBannerView(GetZoneId(zoneName), sdk::ads::AdSize::BANNER,
                                               sdk::ads::AdPosition::BOTTOM);
    std::weak_ptr<AdEventQueue> events = queue;
    engine::Handle<AdProviderInterface> self(this);
    std::weak_ptr<sdk::ads::BannerView> weak = bottomBanner;
    bottomBanner->OnBannerAdLoaded.Subscribe([events, zoneName, success] {
        PostTo(events, [zoneName, success] {
            if (success) success(zoneName);
        });
    });
    bottomBanner->OnBannerAdLoadFailed.Subscribe([events, self, weak, zoneName, failure](const sdk::ads::AdError&) {
        PostTo(events, [self, view = weak.lock(), zoneName, failure] {
            if (failure) failure(zoneName, AdError::TRY_LATER);
            if (view) view->Destroy();
            AdProviderInterface* provider = self.Get();
            if (provider && provider->bottomBanner == view) provider->bottomBanner.reset();
        });
    });
    bottomBanner->LoadAd(sdk::ads::AdRequest{});
}

void AdProviderInterface::HideBannerAd(const std::string& /*zoneName*/) {
    if (bottomBanner) bottomBanner->Hide();
}

std::string AdProviderInterface::GetZoneId(const std::string& zoneName) const {
    if (zoneName == "interstitial" || zoneName == "interstitial-video") return AD_ZONE_ID_INTERSTITIAL;
    if (zoneName == "banner") return AD_ZONE_ID_BOTTOM_BANNER;
    if (zoneName == "rewarded-1") return AD_ZONE_ID_REWARDED_1;
    if (zoneName == "rewarded-2") return AD_ZONE_ID_REWARDED_2;
    if (zoneName == "rewarded-3") return AD_ZONE_ID_REWARDED_3;
    return AD_ZONE_ID_UNDEFINED;
}

}  // namespace blockfall
