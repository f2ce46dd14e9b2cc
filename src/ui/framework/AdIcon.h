#pragma once
// The mark on buttons that play an ad: the ad image, or for Google Play builds the child "Text"
// instead (that store's rules ask for words rather than the image).
#include "engine/scene/Component.h"

namespace blockfall {

class AdIcon : public engine::Component {
protected:
    void Start() override;
};

}  // namespace blockfall
