#pragma once
// One pack's tab over the skins menu's pages: the "Base" image and its "Text". The active tab keeps
// its colour and stands 10 units taller; the others are dimmed.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class SkinsMenuTabButton : public engine::Component {
public:
    static constexpr float COLOR_DURATION = 0.15f;   // seconds of unscaled time
    static constexpr float HEIGHT_DURATION = 0.2f;   // seconds of unscaled time
    static constexpr float ACTIVE_HEIGHT = 10.0f;    // canvas units the active tab grows
    static constexpr engine::Color INACTIVE_TEXT_COLOR{0.8f, 0.8f, 0.8f, 1.0f};

    std::string packId;
    int index = 0;

    void SetActive(bool value, bool force = false);
    bool IsActiveTab() const { return active; }
    void OnClick();

protected:
    void Awake() override;

private:
    bool active = false;
    bool known = false;
    engine::Color initialColor{1.0f};
    engine::TweenHandle colorTween, textTween, heightTween;
};

}  // namespace blockfall
