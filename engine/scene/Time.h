#pragma once
// The frame loop's clocks. All values are seconds.

namespace engine {

struct Time {
    static constexpr float FIXED_DELTA_TIME = 0.02f;      // seconds per physics step
    static constexpr float MAXIMUM_DELTA_TIME = 1.0f / 3.0f;  // longest scaled frame the loop accepts
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;   // a long stall drops steps instead of spiralling

    float timeScale = 1.0f;
    float deltaTime = 0.0f;          // scaled, capped at MAXIMUM_DELTA_TIME
    float unscaledDeltaTime = 0.0f;  // real frame time, capped at MAXIMUM_DELTA_TIME
    float time = 0.0f;               // scaled time since start
    float unscaledTime = 0.0f;       // unscaled time since start
    float fixedTime = 0.0f;          // scaled time at the last fixed step
    double realtimeSinceStartup = 0.0;  // uncapped real time since start (the frame driver's clock)
    int frameCount = 0;              // frames begun so far; the first frame is 1
    int fixedStepCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = 60;        // frames per second the windowed driver paces to; 0 = unpaced
};

}  // namespace engine
