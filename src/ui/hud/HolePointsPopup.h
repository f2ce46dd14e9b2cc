#pragma once
// The "+N" of a swallowed object, rising from the hole and fading: one label of a small pool per
// Events.UI.PointsAtHole, placed where the main camera sees the hole.
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "src/core/Events.h"

namespace engine {
class Text;
}

namespace blockfall {

class HolePointsPopup final : public engine::Component {
public:
    static constexpr float RISE = 90.0f;            // canvas units the label climbs
    static constexpr float DURATION = 0.6f;         // seconds of real time
    static constexpr float LIFT_ABOVE_HOLE = 1.2f;  // world units above the hole's centre where it starts

    // The labels, children of this object; a label is free while it is inactive.
    std::vector<engine::Handle<engine::Text>> labels;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Show(const Events::UI::PointsAtHole& record);
};

}  // namespace blockfall
