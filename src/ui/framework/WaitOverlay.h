#pragma once
// Covers the screen while an ad is requested; it swallows the back key so nothing happens meanwhile.
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class WaitOverlay : public UiElement {
public:
    bool HandleBackButton() override { return true; }
};

}  // namespace blockfall
