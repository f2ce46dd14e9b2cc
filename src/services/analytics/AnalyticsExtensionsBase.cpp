/*
 * Passes the component to Singleton's SetInstance on Awake and to ClearInstance on destruction.
 */
#include "src/services/analytics/AnalyticsExtensionsBase.h"

#include "src/core/Singleton.h"

namespace blockfall {

AnalyticsExtensionsBase::~AnalyticsExtensionsBase() { Singleton::ClearInstance(this); }

void AnalyticsExtensionsBase::Awake() { Singleton::SetInstance(this); }

}  // namespace blockfall
