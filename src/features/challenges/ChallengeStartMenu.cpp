/*
 * Fills the banner from the active challenge and handles leaving it. Challenge numbers count from
 * 1 and list indices from 0; number 0 stands for no challenge.
 */
#include "src/features/challenges/ChallengeStartMenu.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "src/core/SceneTransitionManager.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

// A missing object or label is passed over silently.
void SetText(engine::SceneObject& parent, const char* path, const std::string& text) {
    if (engine::SceneObject* child = parent.Find(path))
        if (auto* label = child->GetComponent<engine::Text>()) label->text = text;
}

}  // namespace

void ChallengeStartMenu::OnShow() {
    const ChallengesManager* manager = ChallengesManager::instance;
    const int number = manager ? manager->GetActiveChallengeNumber() : 0;
    SetText(GetSceneObject(), "Banner/Title", "Challenge #" + std::to_string(number));
    // Number 0 gives index -1, which the manager answers with the default description.
    SetText(GetSceneObject(), "Banner/Description", manager ? manager->GetChallengeDescription(number - 1) : "");
}

void ChallengeStartMenu::OnHomePressed() {
    ChallengesManager* manager = ChallengesManager::instance;
    // Read before the restart, because the manager forgets an ended challenge when the scene ends.
    const int number = manager ? manager->GetActiveChallengeNumber() : 0;
    // The attempt is over, so the reload returns to the common levels with the menu open.
    if (manager) manager->SetTryOver();
    // Asked for before the restart; with number 0 the scene just restarts.
    if (number > 0 && UiManagerBase::main) UiManagerBase::main->Invoke("ShowChallengeAfterSceneLoad", number);
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
}

}  // namespace blockfall
