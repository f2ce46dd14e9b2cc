#pragma once
// The small screen before a challenge level starts: the challenge's title and rule, and a home
// button that abandons the attempt and goes back to the challenges menu on this challenge.
// Objects: "Banner/Title", "Banner/Description", "HomeButton".
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class ChallengeStartMenu : public UiElement {
public:
    void OnShow() override;
    void OnHomePressed();
};

}  // namespace blockfall
