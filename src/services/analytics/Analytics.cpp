/*
 * Turns game happenings into analytics events and passes them to the SDK that the component owns.
 * Awake settles the settings and creates the SDK, Start queues its initialisation and subscribes
 * to level events, and Update drives it each frame. The static operations reach the SDK through
 * GetSdk, which answers null until Init has run, so calls made earlier are dropped and not kept
 * for later. Level events share currentLevelId, which a start sets and an end clears.
 */
#include "src/services/analytics/Analytics.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/services/analytics/AnalyticsExtensionsBase.h"

namespace blockfall {
namespace {

// Join({"GUI", "Button", "Play"}) gives "GUI:Button:Play". The separator depends on the text so
// far, so an empty first part leaves no leading colon, while an empty part further on leaves two
// colons in a row.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string id;
    for (std::string_view part : parts) {
        if (!id.empty()) id += ':';
        id += part;
    }
    return id;
}

// A local static is created on first use, so the overrides can be stored before an Analytics
// component exists.
Analytics::Overrides& CommandLineOverrides() {
    static Analytics::Overrides overrides;
    return overrides;
}

// The design events all pass through here, which makes this the single place where they are
// dropped while there is no usable SDK.
void SendDesign(const std::string& id, float value) {
    if (sdk::AnalyticsSdk* analytics = Analytics::GetSdk()) analytics->AddDesignEvent(id, value);
}

}  // namespace

Analytics::Analytics(sdk::AnalyticsSettings settings) : givenSettings(std::move(settings)) {}

Analytics::~Analytics() { Singleton::ClearInstance(this); }

// Awake reads the overrides once, so a later call does not change a component that is already
// awake.
void Analytics::SetOverrides(Overrides value) { CommandLineOverrides() = std::move(value); }

// Settings given to the constructor win outright: neither the settings file nor the command line
// is consulted. Otherwise the file comes first and the overrides go on top, also when the file
// failed to load and the built-in defaults are in use.
void Analytics::Awake() {
    Singleton::SetInstance(this);
    currentLevelId.clear();
    const engine::Paths& paths = engine::Paths::Current();
    sdk::AnalyticsSettings settings;
    if (givenSettings) {
        settings = *givenSettings;
    } else {
        std::string error;
        const std::filesystem::path file = paths.assets / "config" / sdk::AnalyticsSettings::FILE_NAME;
        if (std::optional<sdk::AnalyticsSettings> loaded = sdk::AnalyticsSettings::Load(file, error))
            settings = std::move(*loaded);
        else
            engine::Log::Error("Analytics: " + error + "; using the built-in defaults");
        const Overrides& overrides = CommandLineOverrides();
        if (!overrides.remoteConfigFile.empty()) settings.remoteConfigFile = overrides.remoteConfigFile;
        if (overrides.remoteConfigDelay) settings.remoteConfigDelay = overrides.remoteConfigDelay;
        // Comes after the delay so that "never" wins when both are given: a delay of 5 is set and
        // then removed again.
        if (overrides.remoteConfigNever) settings.remoteConfigDelay.reset();
    }
    // Filled in last, so that a path from the settings or the command line is kept. Events are
    // written and go to the persistent data folder, while the remote configuration is read from
    // the assets.
    if (settings.eventsFile.empty()) settings.eventsFile = paths.persistentData / sdk::AnalyticsSettings::EVENTS_FILE;
    if (settings.remoteConfigFile.empty())
        settings.remoteConfigFile = paths.assets / "config" / sdk::AnalyticsSettings::REMOTE_CONFIG_FILE;
    // Created here but not initialised, so GetSdkInstance can hand it out for subscribing before
    // the loading step runs. The settings are moved away and must not be used after this.
    analyticsSdk = std::make_unique<sdk::AnalyticsSdk>(std::move(settings));
}

// The step's name is part of an agreement: AbTest lists "Analytics" as the step to wait for, so
// renaming it here means renaming it there. Without a ResourceManager the SDK is initialised at
// once.
void Analytics::Start() {
    engine::Handle<Analytics> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (Analytics* analytics = self.Get()) analytics->Init();
        }, "Analytics", true);
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        using namespace Events::Progression;
        // Spelled out in full because a plain `Start` would find this class's own method before
        // the event type. Win and Fail have no such clash.
        events->AddListener<Events::Progression::Start>(this, [this] { OnLevelStart(); });
        events->AddListener<Win>(this, [this] { OnLevelEnd(sdk::ProgressionStatus::COMPLETE); });
        events->AddListener<Fail>(this, [this] { OnLevelEnd(sdk::ProgressionStatus::FAIL); });
    }
}

// The check lets Init be called more than once without initialising the SDK again.
void Analytics::Init() {
    if (!analyticsSdk->IsInitialized()) analyticsSdk->Initialize();
}

// Unscaled time keeps the SDK's clock at real speed when the game is slowed down or paused through
// its time scale.
void Analytics::Update() { analyticsSdk->Update(GetWorld().GetTime().unscaledDeltaTime); }

// Each condition covers a different stage: no component, a component that has not run Awake, and
// an SDK still waiting for its loading step.
sdk::AnalyticsSdk* Analytics::GetSdk() {
    if (!instance || !instance->analyticsSdk || !instance->analyticsSdk->IsInitialized()) return nullptr;
    return instance->analyticsSdk.get();
}

// The level's name comes from the game's extension component. Without one the result is empty, and
// the callers take an empty id as a reason to send nothing.
std::string Analytics::TakeCurrentLevelId() {
    if (!AnalyticsExtensionsBase::instance) {
        engine::Log::Warning("Analytics: no AnalyticsExtensions names the current level");
        return {};
    }
    return AnalyticsExtensionsBase::instance->GetCurrentLevelId();
}

// The id is stored even when no event can be sent, so an end that comes after the SDK is ready
// still reports the level that was started.
void Analytics::OnLevelStart() {
    currentLevelId = TakeCurrentLevelId();
    if (sdk::AnalyticsSdk* analytics = GetSdk(); analytics && !currentLevelId.empty())
        analytics->AddProgressionEvent(sdk::ProgressionStatus::START, currentLevelId);
}

// Uses the id stored at the start, because the game may already have moved on to the next level
// when the end is reported. The id is cleared whether or not an event was sent.
void Analytics::OnLevelEnd(sdk::ProgressionStatus status) {
    // A level ended without a start (a console command before the first touch) reports the level
    // as it is now; clearing afterwards keeps the next such end from reporting this one again.
    if (currentLevelId.empty()) currentLevelId = TakeCurrentLevelId();
    if (sdk::AnalyticsSdk* analytics = GetSdk(); analytics && !currentLevelId.empty())
        analytics->AddProgressionEvent(status, currentLevelId);
    currentLevelId.clear();
}

// In all four overloads a trailing number is the value and trailing text is one more part of the
// id. AddScreenTime therefore sends three parts with the seconds as value, while the rewarded ad
// calls send four parts with value 1.
void Analytics::SendCustomEvent(std::string_view d1, float value) { SendDesign(Join({d1}), value); }
void Analytics::SendCustomEvent(std::string_view d1, std::string_view d2, float value) {
    SendDesign(Join({d1, d2}), value);
}
void Analytics::SendCustomEvent(std::string_view d1, std::string_view d2, std::string_view d3, float value) {
    SendDesign(Join({d1, d2, d3}), value);
}
void Analytics::SendCustomEvent(std::string_view d1, std::string_view d2, std::string_view d3, std::string_view d4,
                                float value) {
    SendDesign(Join({d1, d2, d3, d4}), value);
}

void Analytics::OnButtonPressed(std::string_view name) { SendCustomEvent("GUI", "Button", name); }
void Analytics::AddScreenTime(std::string_view name, float seconds) {
    SendCustomEvent("GUI", "ScreenTime", name, seconds);
}
void Analytics::OnShare() { SendCustomEvent("Social", "Share"); }
void Analytics::OnInstagram() { SendCustomEvent("Social", "Instagram"); }

void Analytics::OnPreferenceChange(std::string_view preference, bool state) {
    SendCustomEvent("Preferences", preference, state ? "On" : "Off");
}
void Analytics::OnPreferenceChange(std::string_view preference, std::string_view value) {
    SendCustomEvent("Preferences", preference, value);
}

// The four rewarded ad operations differ only in the last part, so the stages of one zone line up:
// zone "shop" gives "Monetization:RewardedAd:shop:Request", then the same with Load, Start and
// Finish.
void Analytics::OnRewardedAdRequest(std::string_view zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Request");
}
void Analytics::OnRewardedAdLoad(std::string_view zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Load");
}
void Analytics::OnRewardedAdStart(std::string_view zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Start");
}
void Analytics::OnRewardedAdFinish(std::string_view zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Finish");
}
void Analytics::OnInterstitialAdRequest() { SendCustomEvent("Monetization", "InterstitialAd", "Request"); }
void Analytics::OnInterstitialAdLoad() { SendCustomEvent("Monetization", "InterstitialAd", "Load"); }
void Analytics::OnInterstitialAdStart() { SendCustomEvent("Monetization", "InterstitialAd", "Start"); }

// These texts are what analytics receives, so they are separate from the enumerator names and
// changing one starts a new item there. A number outside the enum, such as 9 cast to GemSource,
// passes the switch and gives an empty id.
std::string_view Analytics::GetGemSourceItemId(GemSource source) {
    switch (source) {
        case GemSource::LEVEL_REWARD: return "LevelReward";
        case GemSource::CHALLENGE_REWARD: return "ChallengeReward";
        case GemSource::BONUS: return "Bonus";
        case GemSource::BONUS_AD: return "BonusAd";
        case GemSource::AD: return "Ad";
        case GemSource::CHEST: return "Chest";
        case GemSource::SOCIAL: return "Social";
        case GemSource::ROULETTE: return "Roulette";
    }
    return {};
}

// 25 gems from a chest become a SOURCE event with currency "Gem", amount 25, item type "Default"
// and item id "Chest".
void Analytics::OnEarnGems(int amount, GemSource source) {
    const std::string_view itemId = GetGemSourceItemId(source);
    sdk::AnalyticsSdk* analytics = GetSdk();
    if (!analytics || itemId.empty()) return;
    analytics->AddResourceEvent(sdk::ResourceFlow::SOURCE, GEM_CURRENCY, static_cast<float>(amount),
                                DEFAULT_ITEM_TYPE, itemId);
}

// The direction is carried by SINK and the amount goes through unchanged, so callers pass the gems
// spent as a positive number. A new sink needs its own item id here before it is reported.
void Analytics::OnSpendGems(int amount, GemSink sink) {
    sdk::AnalyticsSdk* analytics = GetSdk();
    if (!analytics || sink != GemSink::SKIN) return;
    analytics->AddResourceEvent(sdk::ResourceFlow::SINK, GEM_CURRENCY, static_cast<float>(amount), DEFAULT_ITEM_TYPE,
                                "Skin");
}

void Analytics::OnError(std::string_view message) {
    if (sdk::AnalyticsSdk* analytics = GetSdk()) analytics->AddErrorEvent(sdk::ErrorSeverity::ERROR, message);
}

// The default serves both cases: it is returned directly while the SDK is not ready, and handed to
// the SDK for when it has no value to give.
std::string Analytics::GetRemoteConfigValue(const std::string& key, const std::string& defaultValue) {
    sdk::AnalyticsSdk* analytics = GetSdk();
    return analytics ? analytics->GetRemoteConfigValue(key, defaultValue) : defaultValue;
}

// A value set too early is lost, which is why AbTest tags its groups only after the "Analytics"
// loading step.
void Analytics::SetCustomDimension(int index, const std::string& value) {
    if (sdk::AnalyticsSdk* analytics = GetSdk()) analytics->SetCustomDimension(index, value);
}

}  // namespace blockfall
