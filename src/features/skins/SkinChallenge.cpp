/*
 * Completion runs from SetProgress through the OnFinished hook to SkinsManager; without a manager
 * the unlock is skipped, yet `finished` stays set.
 */
#include "src/features/skins/SkinChallenge.h"

#include "src/features/skins/SkinsManager.h"

namespace blockfall {

void SkinChallenge::SetProgress(int p) {
    progress = p;
    const int target = GetTargetProgress();
    if (p < target) return;
    progress = target;
    if (finished) return;
    // Set before the hook, so a nested SetProgress cannot finish twice.
    finished = true;
    OnFinished();
}

void SampleSkinChallenge::OnFinished() {
    if (SkinsManager::instance) SkinsManager::instance->UnlockSkin(skinType, skinId);
}

}  // namespace blockfall
