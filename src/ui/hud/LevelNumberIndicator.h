#pragma once
// The level title: "Level 12", or "Challenge #3" while a challenge is played.
#include <string>

#include "src/ui/framework/UiElement.h"

namespace blockfall {

class LevelNumberIndicator : public UiElement {
public:
    // The title for the level being played now.
    static std::string MakeTitle();

protected:
    void Awake() override;

private:
    void Refresh();
    bool listenersInitialized = false;
};

}  // namespace blockfall
