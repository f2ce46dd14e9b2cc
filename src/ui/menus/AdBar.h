#pragma once
// The strip kept at the bottom of the screen for the banner ad; gone while ads or banner ads are
// switched off.
#include "engine/scene/Component.h"

namespace blockfall {

class AdBar : public engine::Component {
protected:
    void Start() override;

private:
    void HideIfNoBanner();
};

}  // namespace blockfall
