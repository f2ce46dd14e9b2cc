/*
 * Keeps the island button and its badge in step with the player's level and the island's open
 * jobs. The button is brought up to date at start and again on Init, while the badge is checked on
 * each update. The badge also reads the button's interactable flag, so whatever locks the button
 * hides the count too.
 */
#include "src/features/idle/IdleButtonController.h"

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/features/idle/Idle.h"
#include "src/progression/LevelManager.h"

namespace blockfall {

void IdleButtonController::Start() {
    Refresh();
    if (EventManager::instance) EventManager::instance->AddListener<Events::Core::Init>(this, [this] { Refresh(); });
}

void IdleButtonController::Refresh() {
    // Without a LevelManager the island counts as closed.
    const bool open = LevelManager::instance && LevelManager::instance->GetCommonLevelNumber() >= MIN_LEVEL;
    // Below the island's level the button never opens it; above, the bar's own lock level decides.
    if (auto* button = GetSceneObject().GetComponent<engine::Button>(); button && !open) button->interactable = false;
    if (open)
        if (engine::SceneObject* unlock = GetSceneObject().Find("Unlock")) unlock->SetActive(false);
}

void IdleNotificationController::Update() {
    // A button the bar keeps locked shows no badge, whatever the island holds.
    const auto* button = GetSceneObject().GetComponent<engine::Button>();
    const bool open = button && button->interactable && LevelManager::instance &&
                      LevelManager::instance->GetCommonLevelNumber() >= IdleButtonController::MIN_LEVEL;
    const int count = open && Idle::instance ? Idle::instance->GetAvailableJobsCount() : 0;
    // shownCount starts at -1, so the first pass gets through even when the count is 0 and can
    // hide the badge.
    if (count == shownCount) return;
    shownCount = count;
    engine::SceneObject* badge = GetSceneObject().Find(BADGE_PATH);
    if (!badge) return;
    badge->SetActive(count > 0);
    if (engine::SceneObject* text = badge->Find("Text"))
        if (auto* label = text->GetComponent<engine::Text>()) label->text = std::to_string(count);
}

}  // namespace blockfall
