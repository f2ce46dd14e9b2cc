#pragma once
// One level button of the road map: locked or open on top (open ones show their number), finished
// or not below, and on the current level a circle that pulses outwards.
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class RoadMapLevelButton : public engine::Component {
public:
    static constexpr float CIRCLE_PULSE_SCALE = 1.75f;  // of the circle's initial scale
    static constexpr float CIRCLE_PULSE_DURATION = 0.5f;  // seconds of real time

    // Shows the button of level `number` as seen before level `currentLevel`.
    void Init(int number, int currentLevel);
    // Stops the circle's pulse.
    void StopAnimations();

    int GetNumber() const { return number; }
    const std::string& GetText() const { return text; }  // the number shown; empty while locked
    bool IsLocked() const;
    bool IsFinished() const;
    bool IsCurrent() const;

private:
    engine::SceneObject* Part(const char* path) const;

    int number = 0;
    std::string text;
    engine::Handle<engine::SceneObject> circle;
    float initialCircleScale = -1.0f;
};

}  // namespace blockfall
