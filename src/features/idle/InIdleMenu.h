#pragma once
// The island's menu: the back button that closes the island and the decorations button.
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class InIdleMenu : public UiElement {
public:
    void OnBackButtonPressed();
    void OnDecorButtonPressed();
    bool HandleBackButton() override;
};

}  // namespace blockfall
