/*
 * Fills the fail screen from a fail record and runs the timed offer of a revive. Awake finds the
 * parts and subscribes to the start and revive events, which keep the count of revives used;
 * OnShow unpacks the record and Show resets the screen for it. When a revive is on offer, a tween
 * empties the circle while a routine waits the same time and then withdraws the offer. Pressing
 * the ad button stops both, and the revive itself is only an event raised from the ad's callback,
 * which this screen counts like any other listener.
 */
#include "src/ui/endscreens/FailMenu.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/core/EventManager.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/ScoreManager.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/endscreens/EndScreenActions.h"
#include "src/ui/hud/UiLookup.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {

void FailMenu::Awake() {
    const engine::SceneObject& root = GetSceneObject();
    text = UiLookup::Find<engine::Text>(root, "ProgressInfo");
    banner = UiLookup::FindObject(root, "Banner");
    bannerText = UiLookup::FindObject(root, "Banner/Texts");
    if (engine::SceneObject* second = UiLookup::FindObject(root, "SecondChance")) {
        secondChance = second->GetComponent<engine::CanvasGroup>();
        circle = UiLookup::Find<engine::Image>(*second, "HeartGroup/Circle");
    }
    // Subscribed here, not when first shown: revives are counted while the screen is hidden.
    if (!listenersInitialized && EventManager::instance) {
        // The flag keeps a repeated call from subscribing twice, which would count each revive
        // double.
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Progression::Start>(this,
                                                                       std::function<void()>([this] { reviveUseCount = 0; }));
        EventManager::instance->AddListener<Events::Progression::Revive>(this,
                                                                        std::function<void()>([this] { ++reviveUseCount; }));
    }
}

// Accepts the record by value or through a pointer; a null pointer or any other type is logged and
// leaves the screen as it was.
void FailMenu::OnShow(const std::any& data) {
    if (const auto* record = std::any_cast<Events::Progression::Fail>(&data))
        Show(record->progressPercent, record->canRevive);
    else if (const auto* pointer = std::any_cast<const Events::Progression::Fail*>(&data); pointer && *pointer)
        Show((*pointer)->progressPercent, (*pointer)->canRevive);
    else
        engine::Log::Error("FailMenu: shown without an Events.Progression.Fail record", "FailMenu");
}

bool FailMenu::IsSecondChanceOffered() const {
    const engine::CanvasGroup* group = secondChance.Get();
    // SecondChanceTimeout turns blocksRaycasts off before it fades, so this is false from the
    // start of the fade although alpha is still above 0.
    return group && group->GetSceneObject().IsActiveInHierarchy() && group->alpha > 0.0f && group->blocksRaycasts;
}

void FailMenu::Show(int progressPercent, bool canRevive) {
    const engine::SceneObject& root = GetSceneObject();
    challengeActive = ChallengeSource::IsChallengeActive();
    // The index counts from 0 and the shown number from 1, so index 2 reads as challenge 3; 0
    // stands for no challenge, which OnRestartPressed relies on.
    challengeNumber = challengeActive ? ChallengeSource::instance->GetActiveChallengeIndex() + 1 : 0;
    const int levelNumber = LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1;
    if (engine::SceneObject* texts = bannerText.Get()) {
        texts->SetActive(false);
        UiLookup::SetText(*texts, "Text", challengeActive ? "Challenge\nFailed" : "Level\nFailed");
        UiLookup::SetText(*texts, "LevelNumber", std::to_string(challengeActive ? challengeNumber : levelNumber));
    }
    // Left empty for a challenge or for 0 percent; 35 gives "35% Completed".
    if (engine::Text* progress = text.Get())
        progress->text = challengeActive || progressPercent == 0 ? "" : std::to_string(progressPercent) + "% Completed";

    // A timeout still waiting from an earlier showing would otherwise withdraw the new offer too
    // soon.
    StopCountdown();
    // The old scale tween has to end before the scale is reset, or both would write to the same
    // transform.
    GetWorld().Tweens().Kill(bannerTweener);
    if (engine::SceneObject* bannerObject = banner.Get()) {
        bannerObject->GetTransform().SetLocalScale(engine::Vec3(0.0f));
        bannerObject->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f));
        bannerTweener = UiTweens::ScaleTo(*bannerObject, engine::Vec3(1.0f), BANNER_SCALE_DURATION, engine::Ease::InQuad);
    }
    if (engine::SceneObject* texts = bannerText.Get()) texts->SetActive(true);

    const bool adReady = AdManager::instance && AdManager::instance->IsRewardedAdReady();
    // With a limit of 2, the offer can appear at counts 0 and 1 but not at 2, and only if an ad
    // can be shown right now.
    const bool offered = canRevive && reviveUseCount < MAX_REVIVE_USE_COUNT && adReady;
    if (engine::CanvasGroup* group = secondChance.Get()) {
        // The object stays active either way; a refused offer is hidden by zero alpha and takes no
        // touches.
        group->GetSceneObject().SetActive(true);
        group->alpha = offered ? 1.0f : 0.0f;
        group->blocksRaycasts = offered;
        group->interactable = offered;
    }
    if (offered) {
        if (engine::Image* fill = circle.Get()) {
            fill->fillAmount = 1.0f;
            circleTweener = UiTweens::FillTo(*fill, 0.0f, SECOND_CHANCE_TIMEOUT);
        }
        // The circle only pictures the time left; this routine is what ends the offer. Its handle
        // is kept so that StopCountdown can cancel it.
        timeoutRoutine = StartRoutine(SecondChanceTimeout());
    }

    // A challenge never announces a record, whatever the score manager says.
    const bool newRecord = !challengeActive && ScoreManager::instance && ScoreManager::instance->IsHighscore();
    const std::string highscore = ScoreManager::instance ? std::to_string(ScoreManager::instance->GetHighscore()) : "0";
    for (const char* part : {"NewRecordTitle", "NewRecordScore"}) UiLookup::SetActive(root, part, newRecord);
    if (newRecord) UiLookup::SetText(root, "NewRecordScore", highscore);
    UiLookup::SetText(root, "DeclineButton/Text", challengeActive ? "Tap to go home" : "Tap to restart");
}

engine::Routine FailMenu::SecondChanceTimeout() {
    co_await engine::WaitRealSeconds{SECOND_CHANCE_TIMEOUT};
    if (reviveUseCount >= MAX_REVIVE_USE_COUNT) co_return;
    if (engine::CanvasGroup* group = secondChance.Get()) {
        // Input is closed before the fade, so a tap during those 0.3 s cannot start an ad.
        group->blocksRaycasts = false;
        group->interactable = false;
        UiTweens::FadeTo(*group, 0.0f, SECOND_CHANCE_FADE_DURATION);
    }
}

// Stops the circle and the timeout together, so neither runs on without the other. Show also calls
// this the first time, when both handles are still empty.
void FailMenu::StopCountdown() {
    GetWorld().Tweens().Kill(circleTweener);
    StopRoutine(timeoutRoutine);
    timeoutRoutine = {};
}

void FailMenu::OnAdButtonPressed() {
    // Stopped before the ad starts, so the offer does not time out behind it.
    StopCountdown();
    if (!AdManager::instance) return;
    // The callback captures nothing and raises the event through the manager, so it does not
    // depend on this menu still existing.
    AdManager::instance->ShowRewardedAd(challengeActive ? CHALLENGE_SECOND_CHANCE_ZONE : SECOND_CHANCE_ZONE, [] {
        if (EventManager::instance) EventManager::instance->Call<Events::Progression::Revive>();
    }, nullptr);
}

void FailMenu::OnRestartPressed() {
    EndScreenActions::RestartLevel();
    // Uses the number stored by Show, so the menu opens for the challenge this screen was shown
    // for.
    if (challengeActive && challengeNumber > 0) EndScreenActions::InvokeUi("ShowChallengeAfterSceneLoad", challengeNumber);
}

bool FailMenu::HandleBackButton() {
    OnRestartPressed();
    return true;
}

}  // namespace blockfall
