#pragma once
// The win screen: "Level\nComplete" with the number of the level just won, the perfect bonus, and
// then one way on: the reward button, the chest-room offer, the skin offer, the social offer or
// the next button. Every way out ends in a soft restart (or a menu that ends in one).
#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class WinMenu : public UiElement {
public:
    static constexpr float BANNER_SCALE_DURATION = 0.25f;          // seconds
    static constexpr float BANNER_TEXTS_DELAY = 0.5f;              // seconds
    static constexpr float PERFECT_DELAY = 0.4f;                   // seconds
    static constexpr float PERFECT_REWARD_FADE_DELAY = 0.3f;       // seconds
    static constexpr float PERFECT_REWARD_FADE_DURATION = 0.5f;    // seconds
    static constexpr float FINISHED_CHALLENGE_RESTART_DELAY = 1.7f;  // seconds
    static constexpr float SOCIAL_OFFER_DELAY = 0.8f;              // seconds
    static constexpr float BUTTONS_DELAY = 0.1f;                   // seconds after the social offer
    static constexpr float OFFER_AFTER_REWARD_DELAY = 0.8f;        // seconds
    static constexpr float RESTART_AFTER_REWARD_DELAY = 1.6f;      // seconds
    static constexpr int REWARD_PARTICLE_COUNT = 30;
    static constexpr int PERFECT_PARTICLE_COUNT = 5;
    static constexpr int SOCIAL_REWARD = 50;                       // gems
    static constexpr const char* SOCIAL_REWARD_BADGE = "Reward";   // the social offer's child the gems fly from
    static constexpr int SOCIAL_PARTICLE_COUNT = 30;
    static constexpr float SOCIAL_REWARD_DELAY = 0.3f;             // seconds

    // Show data: an Events::Progression::Win record (by value).
    void OnShow(const std::any& data) override;
    bool OnShowRequiresData() const override { return true; }

    void OnGetRewardsPressed();
    void OnNextPressed();
    void OnSkinOfferAccepted();
    void OnSkinOfferDeclined();
    void OnChestRoomButtonPressed();
    void OnInstagramOfferAccepted();

    // The level number the banner shows: the number of the level that was won.
    int GetShownLevelNumber() const { return shownLevelNumber; }

protected:
    void Awake() override;

private:
    void Show(int reward, bool perfect, int perfectReward);
    engine::Routine RestartAfter(float seconds);
    engine::Routine ShowBannerTexts();
    engine::Routine ShowPerfect(int perfectReward);
    engine::Routine RewardRoutine(int reward, bool perfect, int perfectReward);
    engine::Routine AfterRewardClaimed();
    engine::Routine SocialReward();
    engine::Routine ShowOfferAfter(float seconds, engine::SceneObject* offer);
    void CaptureLevelNumber();

    engine::Handle<engine::SceneObject> banner;
    engine::Handle<engine::SceneObject> texts;
    engine::Handle<engine::SceneObject> perfect;
    engine::Handle<engine::SceneObject> rewardButton;
    engine::Handle<engine::SceneObject> nextButton;
    engine::Handle<engine::SceneObject> skinOffer;
    engine::Handle<engine::SceneObject> chestRoomOffer;
    engine::Handle<engine::SceneObject> instagramOffer;
    int perfectReward = 0;
    bool rewardsButtonPressed = false;
    int levelRewardGems = 0;
    bool shouldShowChestRoom = false;
    bool shouldShowSkinOffer = false;
    bool wasChallenge = false;
    bool wasPerfect = false;
    static inline bool instagramOfferAcceptedOnce = false;  // once per run of the application
    int levelNumberAtStart = 0;
    int shownLevelNumber = 0;
    bool listenersInitialized = false;
};

}  // namespace blockfall
