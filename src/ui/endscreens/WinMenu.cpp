/*
 * Plays the win screen from a win record: banner first, then the perfect bonus, then the reward
 * button or another way on. Show resets every part, stores what kind of win it was and which
 * offers are due, and starts routines that reveal the parts after their delays. The later routines
 * and button handlers read those stored values instead of asking the managers again. Claiming
 * grants the gems once and leads to the chest room offer, the skin offer or a restart, in that
 * order of preference. The Instagram offer runs beside this, with a delayed reward of its own.
 */
#include "src/ui/endscreens/WinMenu.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/EventManager.h"
#include "src/features/challenges/ChallengeMenuSource.h"
#include "src/features/chestroom/ChestRoomSource.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/services/social/SocialManager.h"
#include "src/ui/endscreens/EndScreenActions.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/UiLookup.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "WinMenu";

// Shows a part of the screen with its appear animation.
void ShowAnimated(engine::SceneObject* object) {
    if (!object) return;
    if (engine::CanvasGroup* group = object->GetComponent<engine::CanvasGroup>()) {
        Ui::Show(*group);
        return;
    }
    object->SetActive(true);
    Ui::PlayAppearAnimation(*object);
}

// Hides a part of the screen with its disappear animation (at once without a canvas group).
void HideAnimated(engine::SceneObject* object) {
    if (!object) return;
    if (engine::CanvasGroup* group = object->GetComponent<engine::CanvasGroup>())
        Ui::Hide(*group);
    else
        object->SetActive(false);
}

// Used when the screen is reset, where a disappear animation would overlap the new showing.
void HideNow(engine::SceneObject* object) {
    if (!object) return;
    if (engine::CanvasGroup* group = object->GetComponent<engine::CanvasGroup>())
        Ui::MakeInvisible(*group);
    else
        object->SetActive(false);
}

int CommonLevelNumber() { return LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1; }

}  // namespace

void WinMenu::Awake() {
    const engine::SceneObject& root = GetSceneObject();
    banner = UiLookup::FindObject(root, "Banner");
    texts = UiLookup::FindObject(root, "Banner/Texts");
    perfect = UiLookup::FindObject(root, "Perfect");
    rewardButton = UiLookup::FindObject(root, "RewardButton");
    nextButton = UiLookup::FindObject(root, "NextButton");
    skinOffer = UiLookup::FindObject(root, "SkinOffer");
    chestRoomOffer = UiLookup::FindObject(root, "ChestRoomOffer");
    instagramOffer = UiLookup::FindObject(root, "InstagramOffer");
    // The number of the level being won is taken before it is played: progression moves on to the
    // next number at the win itself, before or after this screen hears of it.
    CaptureLevelNumber();
    if (!listenersInitialized && EventManager::instance) {
        // Set with the first subscription, so that calling this again does not add the listeners
        // twice.
        listenersInitialized = true;
        // A number taken while there was no LevelManager is the fallback 1; the Init and Start
        // events replace it with the current one.
        EventManager::instance->AddListener<Events::Core::Init>(this, std::function<void()>([this] { CaptureLevelNumber(); }));
        EventManager::instance->AddListener<Events::Progression::Start>(this,
                                                                       std::function<void()>([this] { CaptureLevelNumber(); }));
    }
}

void WinMenu::CaptureLevelNumber() { levelNumberAtStart = CommonLevelNumber(); }

// Takes the record by value or through a pointer; a null pointer or another type is only logged,
// and Show does not run.
void WinMenu::OnShow(const std::any& data) {
    if (const auto* record = std::any_cast<Events::Progression::Win>(&data))
        Show(record->reward, record->perfect, record->perfectReward);
    else if (const auto* pointer = std::any_cast<const Events::Progression::Win*>(&data); pointer && *pointer)
        Show((*pointer)->reward, (*pointer)->perfect, (*pointer)->perfectReward);
    else
        engine::Log::Error("WinMenu: shown without an Events.Progression.Win record", LOG_CONTEXT);
}

void WinMenu::Show(int reward, bool isPerfect, int perfectRewardGems) {
    // Reveals and restarts still waiting from an earlier showing would otherwise act on this one.
    // It must precede the StartRoutine calls below.
    StopAllRoutines();
    // Stored because the routines and button handlers need it seconds later, when the challenge's
    // state may have changed.
    wasChallenge = ChallengeSource::IsChallengeActive();
    const int challengeNumber = wasChallenge ? ChallengeSource::instance->GetActiveChallengeIndex() + 1 : 0;
    // A challenge shows its index plus 1, so index 0 reads as 1; a level shows the number captured
    // at its start, not the one progression has moved on to.
    shownLevelNumber = wasChallenge ? challengeNumber : levelNumberAtStart;
    if (engine::SceneObject* bannerTexts = texts.Get()) {
        // Stays off until ShowBannerTexts turns it on, after its delay.
        bannerTexts->SetActive(false);
        UiLookup::SetText(*bannerTexts, "Text", wasChallenge ? "Challenge\nComplete" : "Level\nComplete");
        UiLookup::SetText(*bannerTexts, "LevelNumber", std::to_string(shownLevelNumber));
    }
    if (engine::SceneObject* bannerObject = banner.Get()) {
        // Ends tweens still running on this transform, so that an old one does not fight the reset
        // to 0 and the new scaling.
        GetWorld().Tweens().Kill(&bannerObject->GetTransform());
        bannerObject->GetTransform().SetLocalScale(engine::Vec3(0.0f));
        UiTweens::ScaleTo(*bannerObject, engine::Vec3(1.0f), BANNER_SCALE_DURATION, engine::Ease::InQuad);
    }
    StartRoutine(ShowBannerTexts());

    // Hidden for every win, since the part may still be visible from an earlier perfect one.
    HideNow(perfect.Get());
    wasPerfect = isPerfect;
    perfectReward = perfectRewardGems;
    if (wasPerfect && !wasChallenge) StartRoutine(ShowPerfect(perfectRewardGems));

    HideNow(rewardButton.Get());
    HideNow(nextButton.Get());
    // OnNextPressed switches the button off, so each showing has to switch it on again.
    if (engine::SceneObject* next = nextButton.Get())
        if (auto* button = next->GetComponentInChildren<engine::Button>(true)) button->interactable = true;
    HideNow(skinOffer.Get());
    HideNow(chestRoomOffer.Get());
    HideNow(instagramOffer.Get());
    rewardsButtonPressed = false;
    // Zero also locks OnGetRewardsPressed until RewardRoutine has set the amount.
    levelRewardGems = 0;
    // Both answers are taken once, so the choice in RewardRoutine and the one in
    // AfterRewardClaimed agree.
    shouldShowChestRoom = ChestRoomSource::ChestAvailable();
    shouldShowSkinOffer = OfferManager::instance && OfferManager::instance->ShouldShowSkinOffer();

    // A challenge that was finished before gives no reward and no buttons, just a delayed restart;
    // a first finish goes through the reward steps like a level.
    if (wasChallenge && !ChallengeMenuSource::FinishedForFirstTime())
        StartRoutine(RestartAfter(FINISHED_CHALLENGE_RESTART_DELAY));
    else
        StartRoutine(RewardRoutine(reward, isPerfect, perfectRewardGems));
}

engine::Routine WinMenu::RestartAfter(float seconds) {
    co_await engine::WaitRealSeconds{seconds};
    EndScreenActions::RestartLevel();
}

engine::Routine WinMenu::ShowBannerTexts() {
    co_await engine::WaitRealSeconds{BANNER_TEXTS_DELAY};
    ShowAnimated(texts.Get());
}

engine::Routine WinMenu::ShowPerfect(int perfectRewardGems) {
    co_await engine::WaitRealSeconds{PERFECT_DELAY};
    // Looked up after the wait, because the object may have been destroyed meanwhile.
    engine::SceneObject* perfectObject = perfect.Get();
    if (!perfectObject) co_return;
    if (engine::SceneObject* rewardObject = UiLookup::FindObject(*perfectObject, "Reward")) {
        std::string rewardText = "+";  // appended, not "+" + …: gcc 12 warns falsely on that form here
        rewardText += std::to_string(perfectRewardGems);
        UiLookup::SetText(*rewardObject, "Text", rewardText);
        if (engine::CanvasGroup* group = rewardObject->GetComponent<engine::CanvasGroup>()) {
            // Made transparent before its parent appears, so the amount does not flash up ahead of
            // its delayed fade.
            group->alpha = 0.0f;
            UiTweens::FadeTo(*group, 1.0f, PERFECT_REWARD_FADE_DURATION).SetDelay(PERFECT_REWARD_FADE_DELAY);
        }
    }
    ShowAnimated(perfectObject);
}

// The two waits add up: the buttons come SOCIAL_OFFER_DELAY plus BUTTONS_DELAY after Show. The
// perfect flag and amount are passed in as values, so they stay those of this win.
engine::Routine WinMenu::RewardRoutine(int reward, bool isPerfect, int perfectRewardGems) {
    co_await engine::WaitRealSeconds{SOCIAL_OFFER_DELAY};
    OfferManager* offers = OfferManager::instance;
    // This offer gives way to the other two and to challenges, so it never shares the screen with
    // the chest room or skin offer.
    if (!shouldShowChestRoom && !shouldShowSkinOffer && !wasChallenge && offers && offers->ShouldShowInstagramOffer()) {
        ShowAnimated(instagramOffer.Get());
        offers->OnShowInstagramOffer();
    }
    co_await engine::WaitRealSeconds{BUTTONS_DELAY};
    // Without a reward there is nothing to claim: levelRewardGems stays 0 and a button that leads
    // onward takes the place of the reward button.
    if (reward <= 0) {
        if (shouldShowChestRoom && !wasChallenge)
            ShowAnimated(chestRoomOffer.Get());  // its button is the only way on
        else
            ShowAnimated(nextButton.Get());
        co_return;
    }
    // The button shows the plain reward, while a claim pays the sum: a reward of 20 with a perfect
    // bonus of 5 reads 20 and grants 25.
    levelRewardGems = reward + (isPerfect ? perfectRewardGems : 0);
    if (engine::SceneObject* button = rewardButton.Get()) UiLookup::SetText(*button, "Text", std::to_string(reward));
    ShowAnimated(rewardButton.Get());
}

void WinMenu::OnGetRewardsPressed() {
    // Refuses a second tap, which could land while the button is still animating away, and a tap
    // before the amount is known.
    if (rewardsButtonPressed || levelRewardGems <= 0) return;
    rewardsButtonPressed = true;
    // Grants the whole sum at once, perfect bonus included; the particles below have fixed counts
    // that do not depend on it.
    EndScreenActions::GrantGems(levelRewardGems, wasChallenge ? Analytics::GemSource::CHALLENGE_REWARD
                                                              : Analytics::GemSource::LEVEL_REWARD);
    if (engine::SceneObject* button = rewardButton.Get()) {
        EndScreenActions::FlyGems(*button, REWARD_PARTICLE_COUNT);
        HideAnimated(button);
    }
    // The same condition under which Show started ShowPerfect, so gems fly from the bonus only if
    // it was presented.
    if (wasPerfect && !wasChallenge)
        if (engine::SceneObject* perfectObject = perfect.Get())
            if (engine::SceneObject* rewardObject = UiLookup::FindObject(*perfectObject, "Reward")) {
                EndScreenActions::FlyGems(*rewardObject, PERFECT_PARTICLE_COUNT);
                if (engine::CanvasGroup* group = rewardObject->GetComponent<engine::CanvasGroup>())
                    UiTweens::FadeTo(*group, 0.0f, PERFECT_REWARD_FADE_DURATION);
            }
    StartRoutine(AfterRewardClaimed());
}

// Picks one way on, the chest room before the skin offer. After an offer no restart is scheduled
// here; the offer's own buttons lead away from the screen.
engine::Routine WinMenu::AfterRewardClaimed() {
    if (shouldShowChestRoom && !wasChallenge) {
        co_await ShowOfferAfter(OFFER_AFTER_REWARD_DELAY, chestRoomOffer.Get());
    } else if (shouldShowSkinOffer && !wasChallenge) {
        co_await ShowOfferAfter(OFFER_AFTER_REWARD_DELAY, skinOffer.Get());
        // Reached only after the awaited routine has finished its delay and shown the offer, so
        // the manager is told at that point and not at the claim.
        if (OfferManager::instance) OfferManager::instance->OnShowSkinOffer();
    } else {
        co_await RestartAfter(RESTART_AFTER_REWARD_DELAY);
    }
}

engine::Routine WinMenu::ShowOfferAfter(float seconds, engine::SceneObject* offer) {
    // The raw pointer is turned into a handle before the wait, as the object could be destroyed
    // during it; ShowAnimated accepts the null that would result.
    engine::Handle<engine::SceneObject> target(offer);
    co_await engine::WaitRealSeconds{seconds};
    ShowAnimated(target.Get());
}

void WinMenu::OnNextPressed() {
    if (engine::SceneObject* next = nextButton.Get())
        if (auto* button = next->GetComponentInChildren<engine::Button>(true)) button->interactable = false;
    EndScreenActions::RestartLevel();
}

// Opens the skins menu by name and starts no restart; only declining the offer does that from
// here.
void WinMenu::OnSkinOfferAccepted() { EndScreenActions::InvokeUi("ShowSkinsMenu"); }

void WinMenu::OnSkinOfferDeclined() {
    HideAnimated(skinOffer.Get());
    EndScreenActions::RestartLevel();
}

// Hides the offer before the other menu opens, and like the accepted skin offer it leaves the
// restart alone.
void WinMenu::OnChestRoomButtonPressed() {
    HideAnimated(chestRoomOffer.Get());
    EndScreenActions::InvokeUi("ShowChestRoomMenu");
}

void WinMenu::OnInstagramOfferAccepted() {
    // Show does not reset this flag, so the reward can be earned once in the lifetime of this
    // component, however often the screen appears.
    if (instagramOfferAcceptedOnce) return;
    instagramOfferAcceptedOnce = true;
    if (OfferManager::instance) OfferManager::instance->OnInstagramOfferAccepted();
    // The social manager reports the action and falls back to the web page when the app did not open.
    if (SocialManager::instance)
        SocialManager::instance->OpenInstagram();
    else
        engine::Log::Warning("WinMenu: no social manager to open the account", LOG_CONTEXT);
    // Started after either branch, so the reward depends on the tap and not on what opening the
    // account returned.
    StartRoutine(SocialReward());
}

engine::Routine WinMenu::SocialReward() {
    co_await engine::WaitRealSeconds{SOCIAL_REWARD_DELAY};
    // Raises the event and reports the earning itself, in the same order as GrantGems, but with
    // the badge's effects in between.
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::AddGems(SOCIAL_REWARD));
    engine::SceneObject* offer = instagramOffer.Get();
    // The search runs only when the offer still exists; without an offer or a badge the gems are
    // granted all the same.
    if (engine::SceneObject* badge = offer ? offer->Find(SOCIAL_REWARD_BADGE) : nullptr) {
        EndScreenActions::FlyGems(*badge, SOCIAL_PARTICLE_COUNT);
        if (auto* animated = badge->GetComponent<AnimatedUiElement>())
            animated->Disappear(true);
        else
            badge->SetActive(false);
    }
    Analytics::OnEarnGems(SOCIAL_REWARD, Analytics::GemSource::SOCIAL);
}

}  // namespace blockfall
