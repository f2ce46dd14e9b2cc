/*
 * Sets the base-type singleton on waking and clears it on destruction; an Awake override must call
 * this one.
 */
#include "src/services/ads/AdProviderInterfaceBase.h"

#include "src/core/Singleton.h"

namespace blockfall {

AdProviderInterfaceBase::~AdProviderInterfaceBase() { Singleton::ClearInstance<AdProviderInterfaceBase>(this); }

void AdProviderInterfaceBase::Awake() { Singleton::SetInstance<AdProviderInterfaceBase>(this); }

}  // namespace blockfall
