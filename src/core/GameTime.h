#pragma once
// The game's clocks: frame deltas capped at one fifteenth of a second so that a stall never makes
// timed features jump.
#include "engine/scene/Component.h"
#include "engine/scene/Time.h"

namespace blockfall {

class GameTime : public engine::Component {
public:
    static constexpr float MAX_DELTA_TIME = 0.06666667f;  // seconds

    static inline float realTime = 0.0f;
    static inline float time = 0.0f;
    static inline float unscaledTime = 0.0f;

    ~GameTime() override;

    static float DeltaTime();          // scaled frame time, capped
    static float UnscaledDeltaTime();  // unscaled frame time, capped
    static float RealTimeSinceStart() { return realTime; }
    static float TimeSinceStart() { return time; }
    static float UnscaledTimeSinceStart() { return unscaledTime; }

protected:
    void Awake() override;
    void Update() override;

private:
    static inline const engine::Time* clock = nullptr;
};

}  // namespace blockfall
