/*
 * Turns normalised time into eased progress and converts between ease values and their names.
 * Evaluate settles the end points itself, then picks one formula per ease; the power and bounce
 * families share helpers. EaseName and EaseFromName both index one name table by the enum's
 * numeric value. There is no mutable state, so calls do not depend on each other.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float BACK_OVERSHOOT = 1.70158f;               // the classic "10% overshoot" Back constant
constexpr float BACK_IN_OUT_OVERSHOOT = BACK_OVERSHOOT * 1.525f;  // keeps the same overshoot over half the time
// The sine is fed 10 * t, so one full swing takes 3 / 10 = 0.3 of the tween.
constexpr float ELASTIC_PERIOD = 2.0f * PI / 3.0f;      // radians per unit time: three swings
// Here the sine is fed 20 * t, so a swing takes 4.5 / 20 = 0.225 of the tween.
constexpr float ELASTIC_IN_OUT_PERIOD = 2.0f * PI / 4.5f;

// Must list the names in the order of the Ease enumerators. A surplus name fails to compile, but a
// forgotten one shifts the later names and leaves an empty last entry. EASE_COUNT is computed from
// InOutBounce, so new eases have to go before it.
constexpr std::array<std::string_view, EASE_COUNT> EASE_NAMES = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};

// All four arcs are the same parabola, moved to its own centre and raised so that it ends at 1.
// STRENGTH is 2.75 squared, which cancels SPAN: the second arc is 0.5 / 2.75 wide on each side of
// its centre, giving 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float STRENGTH = 7.5625f;
    constexpr float SPAN = 2.75f;  // four arcs: 1/2.75, 2/2.75, 2.5/2.75 and the rest
    if (t < 1.0f / SPAN) return STRENGTH * t * t;
    if (t < 2.0f / SPAN) {
        // For t = 0.5 this leaves -0.125 / 2.75, so the result is 0.015625 + 0.75 = 0.765625.
        t -= 1.5f / SPAN;
        return STRENGTH * t * t + 0.75f;
    }
    if (t < 2.5f / SPAN) {
        t -= 2.25f / SPAN;
        return STRENGTH * t * t + 0.9375f;
    }
    t -= 2.625f / SPAN;
    return STRENGTH * t * t + 0.984375f;
}

// In/Out/InOut of a power curve share one shape.
float InPower(float t, int power) { return std::pow(t, static_cast<float>(power)); }
// The In curve reversed in both time and value.
float OutPower(float t, int power) { return 1.0f - std::pow(1.0f - t, static_cast<float>(power)); }
// The factor 2^(p - 1) makes the first half reach exactly 0.5 at t = 0.5, where the mirrored
// second half takes over. With power 2, t = 0.5 gives 2 * 0.25 = 0.5 and t = 0.75 gives 1 - 0.25 /
// 2 = 0.875.
float InOutPower(float t, int power) {
    const float p = static_cast<float>(power);
    return t < 0.5f ? std::pow(2.0f, p - 1.0f) * std::pow(t, p) : 1.0f - std::pow(-2.0f * t + 2.0f, p) / 2.0f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Exact end points keep a finished tween on its end value, whatever rounding the formulas have.
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    // Past this point t is strictly between 0 and 1, which keeps the values under the Circ square
    // roots from going negative.
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine: return std::sin(t * PI / 2.0f);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
        case Ease::InQuad: return InPower(t, 2);
        case Ease::OutQuad: return OutPower(t, 2);
        case Ease::InOutQuad: return InOutPower(t, 2);
        case Ease::InCubic: return InPower(t, 3);
        case Ease::OutCubic: return OutPower(t, 3);
        case Ease::InOutCubic: return InOutPower(t, 3);
        case Ease::InQuart: return InPower(t, 4);
        case Ease::OutQuart: return OutPower(t, 4);
        case Ease::InOutQuart: return InOutPower(t, 4);
        case Ease::InQuint: return InPower(t, 5);
        case Ease::OutQuint: return OutPower(t, 5);
        case Ease::InOutQuint: return InOutPower(t, 5);
        // Near t = 0 this tends to 2^-10, about 0.001, rather than 0; the early return above
        // supplies the exact start.
        case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        // Negative while t is below 1.70158 / 2.70158, about 0.63: the value first pulls back, to
        // about -0.088 at t = 0.5.
        case Ease::InBack: return (BACK_OVERSHOOT + 1.0f) * t * t * t - BACK_OVERSHOOT * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (BACK_OVERSHOOT + 1.0f) * u * u * u + BACK_OVERSHOOT * u * u;
        }
        case Ease::InOutBack: {
            const float c = BACK_IN_OUT_OVERSHOOT;
            return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            // The 10.75 offset brings the sine to -1 as t reaches 1, so the negated product
            // arrives at 1.
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * ELASTIC_PERIOD);
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * ELASTIC_PERIOD) + 1.0f;
        case Ease::InOutElastic: {
            // At t = 0.5 the sine is -1 and both powers are 1, so the two halves meet at 0.5.
            const float swing = std::sin((20.0f * t - 11.125f) * ELASTIC_IN_OUT_PERIOD);
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * swing) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * swing) / 2.0f + 1.0f;
        }
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half stretches its time to the full [0, 1] range and halves the result: t =
            // 0.25 uses OutBounce(0.5) and gives (1 - 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    return t;  // out-of-range enum value: behave as Linear
}

std::string_view EaseName(Ease ease) {
    const int index = static_cast<int>(ease);
    // Matches the fallback in Evaluate, so an unknown value is both played and named as Linear.
    if (index < 0 || index >= EASE_COUNT) return "Linear";
    return EASE_NAMES[static_cast<size_t>(index)];
}

// Exact match by linear scan; a name returned by EaseName for a valid ease maps back to that ease.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (int i = 0; i < EASE_COUNT; ++i)
        if (EASE_NAMES[static_cast<size_t>(i)] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace engine
