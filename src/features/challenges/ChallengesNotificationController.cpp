/*
 * Polls each frame whether the challenges button deserves its marker and starts a fade when the
 * answer changes. `shown` holds the direction of the last fade begun, not the marker's current
 * alpha, so a fade starts once per change.
 */
#include "src/features/challenges/ChallengesNotificationController.h"

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/progression/LevelManager.h"
#include "src/ui/CommonUiConfig.h"

namespace blockfall {
namespace {

// The badge holder of the start menu's challenges button, once the bar has been built.
engine::SceneObject* FindMarker(engine::SceneObject& canvas) {
    const std::string path = std::string("StartMenu/ButtonsBar/") +
                             CommonUiConfig::ButtonName(StartMenu::BottomButton::CHALLENGE) + "Button/Notifications";
    return canvas.Find(path);
}

}  // namespace

bool ChallengesNotificationController::ShouldShow() {
    const LevelManager* levels = LevelManager::instance;
    const ChallengesManager* challenges = ChallengesManager::instance;
    // HasAnyChallengeBeenPlayed starts out false, so IsInitialized keeps the marker from being
    // wanted before the challenges are built. Common level 19 gives false, 20 can give true.
    return levels && challenges && challenges->IsInitialized() && levels->GetCommonLevelNumber() >= MIN_LEVEL &&
           !challenges->HasAnyChallengeBeenPlayed();
}

void ChallengesNotificationController::Update() {
    const bool wanted = ShouldShow();
    if (wanted != shown) Fade(wanted);
}

void ChallengesNotificationController::Fade(bool in) {
    engine::SceneObject* canvas = GetSceneObject().GetParent();
    engine::SceneObject* marker = canvas ? FindMarker(*canvas) : nullptr;
    // Leaves `shown` unchanged, so Update tries again next frame.
    if (!marker) return;  // the start menu has not built its bar yet
    shown = in;
    engine::CanvasGroup* group = marker->GetComponent<engine::CanvasGroup>();
    if (!group) group = marker->AddComponent<engine::CanvasGroup>();
    // Keeps the marker from catching taps meant for the button.
    group->blocksRaycasts = false;
    engine::World& world = GetWorld();
    // Stops an opposite fade still running; otherwise both would write alpha. The new one starts
    // from the alpha reached so far.
    world.Tweens().Kill(fade);
    engine::Handle<engine::CanvasGroup> target(group);
    fade = world.Tweens()
               .To([target] { return target ? target->alpha : 0.0f; },
                   [target](float alpha) {
                       if (target) target->alpha = alpha;
                   },
                   in ? 1.0f : 0.0f, FADE_DURATION)
               .SetUpdate(true)
               .SetTarget(group)
               .SetAlive([target] { return target.IsValid(); });
}

}  // namespace blockfall
