#pragma once
// Publishes the common screens' configuration to the screens (on the UI manager's object).
#include <optional>

#include "engine/scene/Component.h"
#include "src/ui/CommonUiConfig.h"

namespace blockfall {

class CommonUi : public engine::Component {
public:
    static inline CommonUi* instance = nullptr;

    CommonUi() = default;
    explicit CommonUi(CommonUiConfig config) : config(std::move(config)) {}
    ~CommonUi() override;

    // Set by the scene; when left empty, Awake reads the shipped file.
    std::optional<CommonUiConfig> config;

    // The configuration in use: this instance's, or the defaults when there is no instance.
    static const CommonUiConfig& Config();

protected:
    void Awake() override;
};

}  // namespace blockfall
