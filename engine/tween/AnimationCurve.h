#pragma once
// A value-over-time curve made of key frames joined by cubic Hermite segments (the usual editor curve).
#include <vector>

namespace engine {

// One key of a curve; tangents are slopes (value per unit time). An infinite tangent makes the
// segment on that side stepped: it holds the left key's value until the next key.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at this key
    float outTangent = 0.0f;  // slope leaving this key
};

class AnimationCurve {
public:
    // An empty curve; evaluates to 0 everywhere.
    AnimationCurve() = default;
    // A curve through the given keys; they are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (startTime, startValue) to (endTime, endValue).
    static AnimationCurve Linear(float startTime, float startValue, float endTime, float endValue);
    // An S-shaped curve with flat tangents at both ends.
    static AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue);

    // Value at `time`; before the first key and after the last the end key's value holds.
    float Evaluate(float time) const;
    // Inserts a key, keeping the keys sorted by time.
    void AddKey(Keyframe key);
    // Keys in time order.
    const std::vector<Keyframe>& Keys() const { return keys; }
    // True when the curve has no keys.
    bool IsEmpty() const { return keys.empty(); }

private:
    std::vector<Keyframe> keys;
};

}  // namespace engine
