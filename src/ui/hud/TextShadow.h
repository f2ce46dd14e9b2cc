#pragma once
// A drop shadow that follows a text: the same words, size, scale and visibility, in a dark
// translucent colour, drawn from an object placed just below and before the text's own.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace blockfall {

class TextShadow : public engine::Component {
public:
    engine::Handle<engine::Text> source;  // the text this one shadows
    engine::Color color{0.08f, 0.10f, 0.22f, 0.45f};

protected:
    void LateUpdate() override;
};

}  // namespace blockfall
