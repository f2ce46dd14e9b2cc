#pragma once
// A button of the start menu's bottom bar: takes the signature colour for its base and a lighter
// shade of it for its outline.
#include "engine/scene/Component.h"

namespace blockfall {

class StartMenuBottomButton : public engine::Component {
public:
    static constexpr float OUTLINE_LIGHTEN = 0.35f;  // added to red, green and blue of the outline

protected:
    void Start() override;
};

}  // namespace blockfall
