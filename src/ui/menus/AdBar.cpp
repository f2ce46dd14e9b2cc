/*
 * Turns the banner strip off while ads or banner ads are disabled, checking at Start and again at
 * each Init event; nothing here turns it back on.
 */
#include "src/ui/menus/AdBar.h"

#include "engine/scene/SceneObject.h"
#include "src/core/EventManager.h"
#include "src/services/ads/AdManager.h"

namespace blockfall {

void AdBar::Start() {
    HideIfNoBanner();
    if (EventManager::instance) EventManager::instance->AddListener<Events::Core::Init>(this, [this] { HideIfNoBanner(); });
}

void AdBar::HideIfNoBanner() {
    if (!GetSceneObject().IsActiveSelf()) return;
    if (!AdManager::AreAdsEnabled() || !AdManager::AreBannerAdsEnabled()) GetSceneObject().SetActive(false);
}

}  // namespace blockfall
