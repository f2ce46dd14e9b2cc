#pragma once
// Arranges the active children of its rectangle in a row, left to right in child order. The UI
// system arranges at the start of each frame from the sizes of the last layout, so a child added
// during a frame takes its place on the next one.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class HorizontalLayoutGroup final : public Component {
public:
    enum class Alignment { LEFT, CENTER, RIGHT };

    float spacing = 0.0f;  // canvas units between children
    Vec4 padding{0.0f};    // left, right, top, bottom
    Alignment childAlignment = Alignment::CENTER;
    bool controlChildWidth = false;   // share the width out equally instead of keeping each child's
    bool controlChildHeight = false;  // stretch children to the height inside the padding

    // Places the children now, in the group's rectangle of the last layout.
    void Arrange();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
