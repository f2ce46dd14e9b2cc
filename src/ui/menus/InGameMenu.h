#pragma once
// The small menu over a level being played: the skip button (a level skipped for a rewarded ad)
// and the restart button.
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class InGameMenu : public UiElement {
public:
    void OnShow() override;
    // The restart button: raises Events.Progression.Restart.
    void OnRestartPressed();
};

}  // namespace blockfall
