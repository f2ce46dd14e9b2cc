#include "src/ui/menus/StartOverlay.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/PointerEvents.h"
#include "src/core/EventManager.h"

namespace blockfall {

StartOverlay::~StartOverlay() = default;

void StartOverlay::Awake() {
    auto* events = GetComponent<engine::PointerEvents>();
    if (!events) events = GetSceneObject().AddComponent<engine::PointerEvents>();
    engine::Handle<StartOverlay> self(this);
    // On the press, as a touch on the level itself would start it.
    clickId = events->onPointerDown.Add([self](const engine::PointerEventData&) {
        if (StartOverlay* overlay = self.Get()) overlay->OnTapped();
    });
}

void StartOverlay::OnTapped() {
    if (EventManager::instance) EventManager::instance->Call<Events::Progression::Start>();
}

}  // namespace blockfall
