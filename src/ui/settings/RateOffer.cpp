/*
 * Runs the rating card from one show to the next. OnShow puts it back to no stars, a dead rate
 * button and an invisible close button; the first star picked wakes the rate button, and the close
 * button fades in on a timer. Both answers report to the offer manager before the card is hidden
 * through the main UI manager. Awake must have run first, as it looks up the child objects the
 * other methods use.
 */
#include "src/ui/settings/RateOffer.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "src/progression/OfferManager.h"
#include "src/services/social/OS.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

void RateOffer::Awake() {
    engine::SceneObject& root = GetSceneObject();
    box = root.Find("Box");
    starsParent = root.Find("Box/Stars");
    rateButton = root.Find("Box/RateButton");
    if (engine::SceneObject* button = rateButton.Get()) rateButtonLight = button->Find("LightMask");
    if (engine::SceneObject* close = root.Find("Box/CloseButton")) closeButton = close->GetComponent<engine::CanvasGroup>();
}

void RateOffer::OnShow() {
    selectedRating = 0;
    SetStars(0);
    if (engine::SceneObject* button = rateButton.Get()) {
        if (auto* click = button->GetComponent<engine::Button>()) click->interactable = false;
        if (auto* animated = button->GetComponent<AnimatedUiElement>())
            animated->SetImportance(AnimatedUiElement::Importance::NORMAL);
    }
    if (engine::SceneObject* light = rateButtonLight.Get()) light->SetActive(false);
    if (engine::CanvasGroup* close = closeButton.Get()) Ui::MakeInvisible(*close);
    // A close-button timer left from an earlier show would bring the button in too soon: reopened
    // 2 seconds into the old wait, the card would show it after 1 second instead of 3.
    StopAllRoutines();
    StartRoutine(ShowCloseButtonLater());
}

engine::Routine RateOffer::ShowCloseButtonLater() {
    co_await engine::WaitRealSeconds{CLOSE_BUTTON_DELAY};
    if (engine::CanvasGroup* close = closeButton.Get()) Ui::FadeIn(*close);
}

void RateOffer::SetStars(int litCount) {
    engine::SceneObject* stars = starsParent.Get();
    if (!stars) return;
    for (int i = 0; i < stars->GetChildCount(); ++i) {
        engine::SceneObject* star = stars->GetChild(i);
        const bool lit = i < litCount;
        if (engine::SceneObject* active = star->Find("Active")) active->SetActive(lit);
        if (engine::SceneObject* inactive = star->Find("Inactive")) inactive->SetActive(!lit);
    }
}

void RateOffer::OnStarClicked(int index) {
    if (index < 0 || index >= STAR_COUNT) {
        engine::Log::Error("No star " + std::to_string(index) + " on the rating dialog", "RateOffer");
        return;
    }
    // Read before selectedRating is overwritten: changing from 2 stars to 5 relights the stars but
    // need not wake the rate button again.
    const bool firstPick = selectedRating == 0;
    selectedRating = index + 1;
    SetStars(selectedRating);
    if (!firstPick) return;
    if (engine::SceneObject* button = rateButton.Get()) {
        if (auto* click = button->GetComponent<engine::Button>()) click->interactable = true;
        if (auto* animated = button->GetComponent<AnimatedUiElement>())
            animated->SetImportance(AnimatedUiElement::Importance::HIGH);
    }
    if (engine::SceneObject* light = rateButtonLight.Get()) light->SetActive(true);
}

void RateOffer::OnRateClicked() {
    if (selectedRating == 0) return;  // the button is not interactable before a star is picked
    // Any rating counts as accepted: with 2 stars the manager is told and the card closes, but no
    // store page is asked for.
    if (OfferManager::instance) OfferManager::instance->OnRateOfferAccepted();
    Close();
    // The store's own review where it can show one in the game, else its rating page; a store with
    // neither gets nothing.
    if (selectedRating >= MIN_STORE_RATING) OS::OpenRatePage(true);
}

void RateOffer::OnCloseClicked() {
    if (OfferManager::instance) OfferManager::instance->OnRateOfferDeclined();
    Close();
}

bool RateOffer::HandleBackButton() {
    // Like the close button, once it is there; until then the card keeps the key.
    engine::CanvasGroup* close = closeButton.Get();
    // A card without a close button closes at once, as waiting for one would leave the back key
    // dead for good.
    if (!close || close->GetSceneObject().IsActiveSelf()) OnCloseClicked();
    return true;
}

void RateOffer::Close() {
    if (UiManagerBase::main) UiManagerBase::main->Hide(this, false, true);
}

}  // namespace blockfall
