/*
 * Registers the ad configuration as the shared instance; AdConfig loads its shipped pacing first,
 * before readers can find it.
 */
#include "src/services/ads/AdConfigBase.h"

#include "src/core/Singleton.h"

namespace blockfall {

AdConfigBase::~AdConfigBase() { Singleton::ClearInstance<AdConfigBase>(this); }

void AdConfigBase::Awake() { Singleton::SetInstance<AdConfigBase>(this); }

void AdConfig::Awake() {
    pacing = AdPacingConfig::LoadShipped();
    AdConfigBase::Awake();
}

}  // namespace blockfall
