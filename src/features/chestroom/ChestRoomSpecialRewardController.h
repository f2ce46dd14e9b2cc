#pragma once
// Keeps a skin shown as a chest-room prize moving: ROTATE spins it about its own Y axis once every
// ROTATE_PERIOD seconds; SWAY turns it to −SWAY_ANGLE and swings it to +SWAY_ANGLE and back over
// SWAY_DURATION each way (in-out-quad), forever, on real time.
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class ChestRoomSpecialRewardController : public engine::Component {
public:
    enum class ItemAnimation { ROTATE = 0, SWAY = 1 };

    static constexpr float ROTATE_PERIOD = 4.0f;
    static constexpr float SWAY_ANGLE = 15.0f;
    static constexpr float SWAY_DURATION = 3.0f;

    // Animates the first child of the child `itemName`, or this object when there is none.
    void Animate(ItemAnimation animation, const std::string& itemName = {});
    void Stop() { animating = false; }
    // The Y angle at `seconds` into the animation.
    static float AngleAt(ItemAnimation animation, float seconds);

protected:
    void Update() override;

private:
    engine::Handle<engine::SceneObject> target;
    ItemAnimation current = ItemAnimation::ROTATE;
    float elapsed = 0.0f;
    bool animating = false;
};

}  // namespace blockfall
