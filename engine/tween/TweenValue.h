#pragma once
// The property a tween drives, with its value type erased: reads the start value through a getter and
// writes interpolated values through a setter.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// The value types a tween can drive.
template <class T>
concept TweenableValue = std::same_as<T, float> || std::same_as<T, int> || std::same_as<T, glm::vec2> ||
                         std::same_as<T, glm::vec3> || std::same_as<T, glm::vec4> || std::same_as<T, glm::quat>;

// A small number per value type, so that released values can be kept by type and used again.
template <TweenableValue T>
constexpr int TweenValueKind() {
    if constexpr (std::same_as<T, float>) return 0;
    if constexpr (std::same_as<T, int>) return 1;
    if constexpr (std::same_as<T, glm::vec2>) return 2;
    if constexpr (std::same_as<T, glm::vec3>) return 3;
    if constexpr (std::same_as<T, glm::vec4>) return 4;
    return 5;
}
inline constexpr int TWEEN_VALUE_KINDS = 6;

class TweenValue {
public:
    virtual ~TweenValue() = default;
    // TweenValueKind of the value type.
    virtual int Kind() const = 0;
    // Drops the getter and setter (and what they hold), keeping the object for another tween.
    virtual void Release() = 0;
    // Reads the start value; with `relative` the stored end value is an offset from that start.
    virtual void Capture(bool relative) = 0;
    // Reverses the tween: the current value becomes the end and the stored value (an offset from the
    // current one with `relative`) the start, which is written at once.
    virtual void CaptureFrom(bool relative) = 0;
    // Writes the value at eased progress of loop `cycle`; a non-zero cycle shifts an incremental tween
    // by that many times (end - start).
    virtual void Apply(float easedProgress, int cycle) = 0;
};

namespace tween_math {

// Interpolation that lands exactly on `a` at 0 and `b` at 1; progress outside [0, 1] extrapolates
// (Back and Elastic overshoot).
template <class T>
T Interpolate(const T& a, const T& b, float t) {
    return a * (1.0f - t) + b * t;
}
template <>
inline int Interpolate<int>(const int& a, const int& b, float t) {
    const double value = static_cast<double>(a) * (1.0 - t) + static_cast<double>(b) * t;
    return static_cast<int>(std::lround(value));
}
template <>
inline glm::quat Interpolate<glm::quat>(const glm::quat& a, const glm::quat& b, float t) {
    // slerp may return the negated (equivalent) quaternion; keep the exact end points instead.
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    return glm::normalize(glm::slerp(a, b, t));
}

// A relative end value: the offset added to the start (for rotations, applied in the start's frame).
template <class T>
T Offset(const T& base, const T& offset) {
    return base + offset;
}
template <>
inline glm::quat Offset<glm::quat>(const glm::quat& base, const glm::quat& offset) {
    return glm::normalize(base * offset);
}

// `value` moved by `cycles` times the step from `start` to `end` (incremental loops).
template <class T>
T Shift(const T& value, const T& start, const T& end, int cycles) {
    return value + (end - start) * static_cast<std::conditional_t<std::same_as<T, int>, int, float>>(cycles);
}
template <>
inline glm::quat Shift<glm::quat>(const glm::quat& value, const glm::quat& start, const glm::quat& end, int cycles) {
    glm::quat step = glm::normalize(glm::inverse(start) * end);
    if (step.w < 0.0f) step = -step;  // the short way round
    const float angle = 2.0f * std::acos(std::min(step.w, 1.0f));
    const float sinHalf = std::sqrt(std::max(0.0f, 1.0f - step.w * step.w));
    if (angle < 1e-6f || sinHalf < 1e-6f) return value;
    const glm::vec3 axis = glm::vec3(step.x, step.y, step.z) / sinHalf;
    return glm::normalize(value * glm::angleAxis(angle * static_cast<float>(cycles), axis));
}

}  // namespace tween_math

// A TweenValue over a getter/setter pair of one value type.
template <TweenableValue T>
class TypedTweenValue final : public TweenValue {
public:
    TypedTweenValue(std::function<T()> getter, std::function<void(T)> setter, T endValue)
        : getter(std::move(getter)), setter(std::move(setter)), start(endValue), end(endValue), given(endValue) {}

    // Makes a released value drive another property.
    void Reset(std::function<T()> newGetter, std::function<void(T)> newSetter, T endValue) {
        getter = std::move(newGetter);
        setter = std::move(newSetter);
        start = end = given = endValue;
    }
    int Kind() const override { return TweenValueKind<T>(); }
    void Release() override {
        getter = nullptr;
        setter = nullptr;
    }

    void Capture(bool relative) override {
        start = getter();
        end = relative ? tween_math::Offset(start, given) : given;
    }

    void CaptureFrom(bool relative) override {
        end = getter();
        start = relative ? tween_math::Offset(end, given) : given;
        setter(start);
    }

    void Apply(float easedProgress, int cycle) override {
        if (cycle == 0) {
            setter(tween_math::Interpolate(start, end, easedProgress));
            return;
        }
        setter(tween_math::Interpolate(tween_math::Shift(start, start, end, cycle),
                                       tween_math::Shift(end, start, end, cycle), easedProgress));
    }

private:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T start;
    T end;
    T given;  // the end value (or offset) as passed in; start and end are resolved from it on capture
};

}  // namespace engine
