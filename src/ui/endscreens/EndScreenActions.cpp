/*
 * Carries out the end screens' shared requests by passing them to the scene transition, event,
 * effects and UI managers. Each manager is looked up at the time of the call, and a request whose
 * manager is absent is dropped, so callers need no checks of their own.
 */
#include "src/ui/endscreens/EndScreenActions.h"

#include "engine/scene/SceneObject.h"
#include "src/core/EventManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/ui/framework/UiManagerBase.h"
#include "src/ui/hud/InventoryEffectsManager.h"

namespace blockfall::EndScreenActions {

void RestartLevel() {
    SceneTransitionManager* transitions = SceneTransitionManager::instance;
    if (!transitions || transitions->IsTransitioning()) return;
    transitions->RestartGameScene();
}

void GrantGems(int count, Analytics::GemSource source) {
    // Zero and negative counts are neither added nor reported, so callers may pass a computed
    // amount as it is.
    if (count <= 0) return;
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::AddGems(count));
    Analytics::OnEarnGems(count, source);
}

void FlyGems(const engine::SceneObject& from, int count) {
    if (InventoryEffectsManager::instance)
        InventoryEffectsManager::instance->AddGems(from.GetTransform().GetPosition(), count);
}

void InvokeUi(const std::string& method, int parameter) {
    if (UiManagerBase::main) UiManagerBase::main->Invoke(method, parameter);
}

void InvokeUi(const std::string& method) {
    if (UiManagerBase::main) UiManagerBase::main->Invoke(method);
}

}  // namespace blockfall::EndScreenActions
