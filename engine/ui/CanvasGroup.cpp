/*
 * Walks from an object up its parents on each call, combining the enabled canvas groups it meets
 * into a click permission or an alpha; nothing is cached.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"

namespace engine {

bool CanvasGroup::IsInteractableAt(const SceneObject& object) {
    for (const SceneObject* node = &object; node; node = node->GetParent()) {
        const CanvasGroup* group = node->GetComponent<CanvasGroup>();
        // A disabled group is skipped whole, so its ignoreParentGroups doesn't end the walk
        // either.
        if (!group || !group->IsEnabled()) continue;
        if (!group->interactable) return false;
        if (group->ignoreParentGroups) break;
    }
    return true;
}

float CanvasGroup::AlphaAt(const SceneObject& object) {
    float alpha = 1.0f;
    for (const SceneObject* node = &object; node; node = node->GetParent()) {
        const CanvasGroup* group = node->GetComponent<CanvasGroup>();
        if (!group || !group->IsEnabled()) continue;
        alpha *= group->alpha;
        // Stops only after this group's own alpha has counted: 0.5 under a 0.8 parent gives 0.4,
        // or 0.5 if the nearer group ignores parents.
        if (group->ignoreParentGroups) break;
    }
    return alpha;
}

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::IsInteractableAt(GetSceneObject());
}

}  // namespace engine
