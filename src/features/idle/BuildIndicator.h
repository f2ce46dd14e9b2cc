#pragma once
// The hammer over a unit piece being built: it swings, knocks with the "hammer" sound and hops
// about a little, following the unit on the island until it is stopped and fades away.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class BuildIndicator : public engine::Component {
public:
    static constexpr float SWING_STEP = 0.075f;  // seconds of real time of one swing
    static constexpr int SWING_STEPS = 200;      // 100 swings to and fro
    static constexpr float SWING_ANGLE = 50.0f;  // degrees the hammer is raised
    static constexpr float HOP = 10.0f;          // canvas units the hammer hops about
    static constexpr float FADE_TIME = 0.2f;     // seconds of real time

    std::string unitId;
    bool stopped = false;
    engine::Vec3 worldPosition{0.0f};

    void SetUp(const std::string& unit);
    void Stop();

protected:
    void Update() override;

private:
    engine::Routine Swing();
};

}  // namespace blockfall
