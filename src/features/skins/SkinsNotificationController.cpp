/*
 * Keeps a pack's badge in step with the notification count from SkinsManager, taking the count as
 * 0 while there is no manager.
 */
#include "src/features/skins/SkinsNotificationController.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "src/features/skins/SkinsManager.h"
#include "src/ui/framework/AnimatedUiElement.h"

namespace blockfall {

int SkinsNotificationController::GetCount() {
    return SkinsManager::instance ? SkinsManager::instance->GetNotificationCount() : 0;
}

void SkinsNotificationController::Refresh(bool justOpened) {
    const int count = SkinsManager::instance ? SkinsManager::instance->GetNotificationCount(packId) : 0;
    engine::SceneObject& badge = GetSceneObject();
    engine::SceneObject* face = badge.Find("Badge");
    if (!face) return;
    auto* pop = face->GetComponent<AnimatedUiElement>();
    // Acts on the change from hidden to shown, so a count going from 2 to 3 rewrites the number
    // without replaying the appearance.
    if (count > 0 && !showing) {
        showing = true;
        face->SetActive(true);
        if (pop) pop->Appear(true);
    } else if (count == 0 && (showing || justOpened)) {
        showing = false;
        if (justOpened || !pop)
            face->SetActive(false);
        else
            pop->Disappear(true);
    }
    // The cache starts at -1, which no count equals, so the first refresh writes even a 0.
    if (count != cachedNewSkinCount) {
        cachedNewSkinCount = count;
        if (engine::SceneObject* text = face->Find("Text"))
            if (auto* label = text->GetComponent<engine::Text>()) label->text = std::to_string(count);
    }
}

}  // namespace blockfall
