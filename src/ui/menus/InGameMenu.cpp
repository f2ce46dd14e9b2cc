/*
 * Decides on each show which of the two level buttons the player gets, and passes a restart press
 * on as an event.
 */
#include "src/ui/menus/InGameMenu.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/EventManager.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/CommonUi.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {

void InGameMenu::OnShow() {
    const CommonUiConfig& config = CommonUi::Config();
    if (engine::SceneObject* skip = GetSceneObject().Find("SkipButton"))
        if (auto* group = skip->GetComponent<engine::CanvasGroup>()) {
            // The ad's readiness is read once per show, so an ad that loads later is offered from
            // the next show on.
            const bool offered = config.showSkipLevelButton && AdManager::instance && AdManager::instance->IsRewardedAdReady();
            if (offered)
                Ui::MakeVisible(*group);
            else
                Ui::MakeInvisible(*group);
        }
    // Unlike the skip button, this one is deactivated outright, and OnShow never activates it
    // again.
    if (!config.showRestartButton)
        if (engine::SceneObject* restart = GetSceneObject().Find("RestartButton")) restart->SetActive(false);
}

void InGameMenu::OnRestartPressed() {
    if (EventManager::instance) EventManager::instance->Call<Events::Progression::Restart>();
}

}  // namespace blockfall
