#pragma once
// A double beat of the object's scale, repeated forever on unscaled time while enabled.
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class HeartbeatAnimation : public engine::Component {
public:
    engine::SequenceHandle GetHeartbeatSequence() const { return heartbeatSequence; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::SequenceHandle heartbeatSequence;
};

}  // namespace blockfall
