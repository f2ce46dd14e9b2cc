/*
 * Fills in the shipped configuration when the scene gave none, and serves constant defaults while
 * there is no instance or its configuration is empty.
 */
#include "src/ui/CommonUi.h"

#include "src/core/Singleton.h"

namespace blockfall {

CommonUi::~CommonUi() { Singleton::ClearInstance(this); }

void CommonUi::Awake() {
    Singleton::SetInstance(this);
    if (!config) config = CommonUiConfig::LoadShipped();
}

const CommonUiConfig& CommonUi::Config() {
    static const CommonUiConfig defaults{};
    return instance && instance->config ? *instance->config : defaults;
}

}  // namespace blockfall
