#pragma once
// The one way the game reports to the analytics service: static operations that format event ids
// and hand them to the analytics SDK, and a start-up component that initialises the SDK and reports
// level progression. Every operation does nothing (remote values answer their default) while the
// SDK is not initialised.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "sdk/analytics/AnalyticsSdk.h"

namespace blockfall {

class Analytics : public engine::Component {
public:
    // Where earned gems came from; the number is part of the contract with callers.
    enum class GemSource {
        LEVEL_REWARD = 1,
        CHALLENGE_REWARD = 2,
        BONUS = 3,
        BONUS_AD = 4,
        AD = 5,
        CHEST = 6,
        SOCIAL = 7,
        ROULETTE = 8,
    };
    enum class GemSink { SKIN = 0 };

    static constexpr const char* GEM_CURRENCY = "Gem";
    static constexpr const char* DEFAULT_ITEM_TYPE = "Default";

    // What the command line may change over AnalyticsSettings.json.
    struct Overrides {
        std::filesystem::path remoteConfigFile;  // empty: the settings' file
        std::optional<float> remoteConfigDelay;  // seconds; empty: the settings' delay
        bool remoteConfigNever = false;          // remote configuration never arrives
    };

    static inline Analytics* instance = nullptr;
    // The id of the level being played, taken when it starts and cleared when it ends.
    static inline std::string currentLevelId;

    // Reads assets/config/AnalyticsSettings.json when created, with the overrides applied.
    Analytics() = default;
    // Uses these settings as they are (tests); empty paths get the usual folders.
    explicit Analytics(sdk::AnalyticsSettings settings);
    // Writes every event sent so far.
    ~Analytics() override;

    // Applies to components created afterwards (the program sets it from its command line).
    static void SetOverrides(Overrides overrides);

    // The SDK once initialised, else null.
    static sdk::AnalyticsSdk* GetSdk();
    static bool IsInitialized() { return GetSdk() != nullptr; }
    // The SDK whether or not it is initialised yet (for subscribing before start-up loading runs).
    sdk::AnalyticsSdk& GetSdkInstance() { return *analyticsSdk; }
    // The loading step: initialises the SDK.
    void Init();

    // Design events; value 1 unless given.
    static void SendCustomEvent(std::string_view d1, float value = 1.0f);
    static void SendCustomEvent(std::string_view d1, std::string_view d2, float value = 1.0f);
    static void SendCustomEvent(std::string_view d1, std::string_view d2, std::string_view d3, float value = 1.0f);
    static void SendCustomEvent(std::string_view d1, std::string_view d2, std::string_view d3, std::string_view d4,
                                float value = 1.0f);
    static void OnButtonPressed(std::string_view name);                 // "GUI:Button:<name>"
    static void AddScreenTime(std::string_view name, float seconds);    // "GUI:ScreenTime:<name>", value = seconds
    static void OnShare();                                              // "Social:Share"
    static void OnInstagram();                                          // "Social:Instagram"
    static void OnPreferenceChange(std::string_view preference, bool state);  // "Preferences:<p>:On|Off"
    static void OnPreferenceChange(std::string_view preference, std::string_view value);  // "Preferences:<p>:<value>"
    static void OnPreferenceChange(std::string_view preference, const char* value) {
        OnPreferenceChange(preference, std::string_view(value));  // keeps text from turning into a bool
    }
    static void OnRewardedAdRequest(std::string_view zoneName);  // "Monetization:RewardedAd:<zone>:Request"
    static void OnRewardedAdLoad(std::string_view zoneName);
    static void OnRewardedAdStart(std::string_view zoneName);
    static void OnRewardedAdFinish(std::string_view zoneName);
    static void OnInterstitialAdRequest();  // "Monetization:InterstitialAd:Request"
    static void OnInterstitialAdLoad();
    static void OnInterstitialAdStart();

    // Resource events in gems; a source or sink outside the tables sends nothing.
    static void OnEarnGems(int amount, GemSource source);
    static void OnSpendGems(int amount, GemSink sink);
    // An error event of severity "error".
    static void OnError(std::string_view message);

    // Remote configuration value of `key`, or `defaultValue` until remote configuration has arrived.
    static std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultValue);
    // Custom dimension 1, 2 or 3.
    static void SetCustomDimension(int index, const std::string& value);

    // The item id of a gem source ("LevelReward" …), empty outside the table.
    static std::string_view GetGemSourceItemId(GemSource source);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnLevelStart();
    void OnLevelEnd(sdk::ProgressionStatus status);
    static std::string TakeCurrentLevelId();

    std::optional<sdk::AnalyticsSettings> givenSettings;
    std::unique_ptr<sdk::AnalyticsSdk> analyticsSdk;
};

}  // namespace blockfall
