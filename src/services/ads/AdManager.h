#pragma once
// Decides when rewarded, interstitial and banner ads are loaded and shown, keeps the state of
// every ad slot, and is the one entry point through which the game asks for a rewarded ad. It
// reaches the ad network only through AdProviderInterfaceBase, the screens only through UI
// methods called by name, and the level flow only through events and the "IsBonusLevel" query.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/services/ads/AdError.h"
#include "src/services/ads/AdPacingConfig.h"
#include "src/services/ads/AdProviderInterfaceBase.h"

namespace blockfall {

class AdManager : public engine::Component {
public:
    using AdError = blockfall::AdError;
    using Callback = std::function<void()>;

    static constexpr int DEFAULT_INTERSTITIAL_AD_VIDEO_INTERVAL = 2;
    static constexpr float INTERSTITIAL_AD_LOAD_TRY_INTERVAL = 5.0f;          // seconds
    static constexpr float REWARDED_AD_LOAD_USER_TIMEOUT = 3.0f;              // seconds a player waits
    static constexpr float REWARDED_AD_LOAD_TRY_INTERVAL = 5.5f;              // seconds between slot passes
    static constexpr float REWARDED_AD_LOAD_REQUEST_TIMEOUT = 20.0f;          // seconds before a load is abandoned
    static constexpr float INTERSTITIAL_AD_LOAD_REQUEST_TIMEOUT = 20.0f;      // seconds before a load counts as failed
    static constexpr float BANNER_AD_LOAD_REQUEST_TIMEOUT = 20.0f;            // seconds before a load counts as failed
    static constexpr float BANNER_AD_LOAD_TRY_INTERVAL = 5.0f;                // seconds
    // The plain extras; the game's come from AdConfigBase's pacing (assets/config/AdPacing.json).
    static constexpr float REWARDED_AD_INTERSTITIAL_DISABLE_EXTRA_DURATION = 0.0f;  // seconds
    static constexpr float FIRST_INTERSTITIAL_AD_EXTRA_INTERVAL = 0.0f;       // seconds
    static constexpr int MAX_INTERSTITIAL_AD_ZONE_TRY_COUNT = 4;
    static constexpr float INTERSTITIAL_AD_BETWEEN_LEVELS_DELAY = 0.3f;  // seconds
    static constexpr float INTERSTITIAL_AD_PLAYING_DURATION = 0.5f;      // seconds
    static constexpr float REWARDED_AD_RELOAD_DELAY = 0.3f;              // seconds after a show
    static constexpr const char* AD_ZONE_ID_UNDEFINED = "undefined";
    static constexpr int REWARDED_ZONE_COUNT = 3;
    static constexpr const char* CONSOLE_ZONE = "console";  // the developer console's placement zone
    static constexpr float CONSOLE_AD_WAIT = 15.0f;         // seconds a console command waits for an ad to load

    // One rewarded slot towards the ad network.
    struct RewardedAdZoneState {
        enum class State { IDLE = 0, LOADING = 1, READY = 2 };
        State state = State::IDLE;
        AdHandle loadedAdHandle;
        float loadStartTime = 0.0f;  // real-time clock at the last load request
        uint64_t requestId = 0;      // answers to an abandoned request are dropped
    };

    // The registry of known zone ids.
    struct AdZone {
        std::string Id;
        std::function<bool()> ShouldAutoLoad;  // empty for the default zones

        static std::vector<AdZone> zones;  // defined in the .cpp: AdZone is incomplete here
        // Appends an entry unless one with the same id exists.
        static void Add(const std::string& id);
        static void Add(const std::string& id, std::function<bool()> shouldAutoLoad);
    };

    static inline AdManager* instance = nullptr;
    static inline int interstitialAdVideoInterval = DEFAULT_INTERSTITIAL_AD_VIDEO_INTERVAL;
    // Internal zone name to slot, in the order "rewarded-1", "rewarded-2", "rewarded-3".
    static inline std::vector<std::pair<std::string, RewardedAdZoneState>> rewardedAdZoneStates;
    // Called when "ad_max" says the game must stop; empty: ask the frame loop to quit.
    static inline std::function<void()> quitApplication;

    ~AdManager() override;

    // Asks for a rewarded ad for a placement zone ("second-chance", "skip-level", "bonus-level" ...).
    // Exactly one of the callbacks runs, later or at once; the failure callback may be empty. A
    // newer request while this one is pending fails this one, and so does an ad handed to the
    // network that reports no outcome within AdConfigBase's rewardedAdShowTimeout.
    void ShowRewardedAd(const std::string& zoneName, Callback successCallback, Callback failureCallback);
    // Ads are on and a rewarded ad could be shown now.
    bool IsRewardedAdReady() const;
    // An interstitial is due now (the offers stay away then too).
    bool ShouldShowInterstitialAd() const;
    // Shows the loaded interstitial at once.
    void ShowIntersitialAd();
    bool IsInterstitialAdReady() const { return interstitialAdReady; }
    float GetTimeSinceLastInterstitial() const;
    static bool AreAdsEnabled();
    static bool AreBannerAdsEnabled();
    bool IsLessAggressiveAdsOn() const;
    // True outside less-aggressive mode, else once the provider's delay has passed since launch.
    bool IsLessAggressiveAdsDelayOver() const;
    // "second-chance" → "SecondChance", "rewarded-1" → "Rewarded1".
    static std::string GetAdZoneNameCamelCase(std::string_view zoneId);
    // Tells the player through the message box.
    static void OnAdError(AdError error);
    // The message for an error; empty for CRITICAL.
    static std::string GetAdErrorMessage(AdError error);

    // The provider's answers for the rewarded ad on screen (placement zone).
    void OnAdRewardSuccessful(const std::string& zoneName);
    void OnAdRewardFail(const std::string& zoneName);
    void OnAdRewardIncomplete(const std::string& zoneName);

    // Whether the next interstitial would be a video (two interstitial zones only).
    bool ShouldNextInterstitialAdBeVideo(int extraSkipCount) const;
    float GetInterstitialAdInterval() const;
    void HideBannerAd();
    // The slot of an internal zone, or null.
    const RewardedAdZoneState* GetRewardedAdZoneState(const std::string& zoneName) const;
    bool IsInitialized() const { return initialized; }

    float interstitialAdInterval = 0.0f;
    int sessionInterstitialAdCount = 0;
    int sessionInterstitialAdSkipCount = 0;
    int currentInterstitialAdZoneTryCount = 0;
    bool interstitialAdReady = false;
    bool interstitialAdLoading = false;
    bool interstitialAdPlaying = false;
    AdHandle interstitialAdHandle;
    std::string currentInterstitialAdZone;
    Callback rewardedAdSuccessCallback;  // of the latest request
    Callback rewardedAdFailureCallback;
    float interstitialTimerStart = -1.0f;
    bool bannerAdLoading = false;
    bool bannerAdVisible = false;
    bool rewardedAdInterstitialDisableActive = false;
    bool gameStarted = false;
    int levelPlayed = 0;                // common level number when the latest level started
    bool restartedInLevel = false;      // the latest level ended in a restart from the in-level menu
    int initCount = 0;
    bool overrideHideBannerAd = false;

protected:
    void Awake() override;
    void Start() override;

private:
    struct RewardedRequest;
    // NOT_SHOWN: the provider threw on the show; TIMED_OUT: it reported nothing within the bound.
    enum class Outcome { SUCCESS, FAIL, INCOMPLETE, NOT_SHOWN, TIMED_OUT };

    void Init();
    void OnGameSceneStart();
    void OnGameStart();
    const AdPacingConfig& Pacing() const;
    void OnRemoteConfigReceived();
    void RegisterConsoleCommands();
    engine::Routine ShowConsoleAd(bool rewarded);

    RewardedAdZoneState* FindSlot(const std::string& zoneName);
    engine::Routine MaintainRewardedSlot(std::string zoneName);
    void MaintainRewardedSlotOnce(const std::string& zoneName);
    void LoadRewardedAd(const std::string& zoneName);
    void OnRewardedAdLoaded(const std::string& zoneName, uint64_t requestId, AdHandle handle);
    void OnRewardedAdLoadFailed(const std::string& zoneName, uint64_t requestId);
    engine::Routine ShowRewardedAdRoutine(std::shared_ptr<RewardedRequest> request);
    std::string ChooseReadyRewardedZone() const;
    void Answer(const std::shared_ptr<RewardedRequest>& request, Outcome outcome);

    engine::Routine InterstitialLoop();
    void LoadInterstitialAd(const std::string& zoneName);
    void OnInterstitialAdLoaded(const std::string& zoneName, uint64_t requestId, AdHandle handle);
    void OnInterstitialAdLoadFailed(uint64_t requestId);
    void CountInterstitialAdLoadFailure();
    engine::Routine ShowInterstitialAdBetweenLevels();
    engine::Routine ShowInterstitialAdRoutine();

    void StartBannerLoop();
    engine::Routine BannerLoop();
    void LoadBannerAd(const std::string& zoneName);
    void OnBannerAdAnswered(uint64_t requestId, bool loaded);
    void UpdateBannerAdVisibility();

    // Runs a call into the provider; whatever it throws is dropped.
    template <class F>
    bool CallProvider(const char* operation, F&& call);  // false when there is no provider or it threw
    static void InvokeUi(const std::string& method);
    static void QuitApplication();

    bool initialized = false;
    std::shared_ptr<RewardedRequest> currentRequest;
    uint64_t nextRequestId = 1;
    engine::RoutineHandle bannerLoop;
    // The latest interstitial and banner loads; answers to one given up after its timeout are dropped.
    uint64_t interstitialAdRequestId = 0;
    float interstitialAdLoadStartTime = 0.0f;  // real-time clock
    uint64_t bannerAdRequestId = 0;
    float bannerAdLoadStartTime = 0.0f;  // real-time clock
};

}  // namespace blockfall
