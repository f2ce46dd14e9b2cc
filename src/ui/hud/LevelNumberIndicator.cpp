/*
 * Writes the level or challenge title into the "Text" child, once on Awake and again on each Core
 * Init event.
 */
#include "src/ui/hud/LevelNumberIndicator.h"

#include "src/core/EventManager.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/ui/hud/UiLookup.h"

namespace blockfall {

std::string LevelNumberIndicator::MakeTitle() {
    // A running challenge takes precedence over the level number. Its index counts from zero,
    // hence the added 1; without a LevelManager the title is "Level 1".
    if (ChallengeSource::IsChallengeActive())
        return "Challenge #" + std::to_string(ChallengeSource::instance->GetActiveChallengeIndex() + 1);
    return "Level " + std::to_string(LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1);
}

void LevelNumberIndicator::Awake() {
    if (!listenersInitialized && EventManager::instance) {
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Core::Init>(this, std::function<void()>([this] { Refresh(); }));
    }
    Refresh();
}

void LevelNumberIndicator::Refresh() { UiLookup::SetText(GetSceneObject(), "Text", MakeTitle()); }

}  // namespace blockfall
