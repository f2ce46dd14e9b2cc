#pragma once
// Easing functions: map normalised time in [0, 1] to eased progress (0 at the start, 1 at the end).
#include <optional>
#include <string_view>

namespace engine {

// Named eases; Back and Elastic overshoot outside [0, 1] between the end points.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr int EASE_COUNT = static_cast<int>(Ease::InOutBounce) + 1;  // number of Ease values

// Eased progress at normalised time t; t is clamped to [0, 1] and the end points are exact.
float Evaluate(Ease ease, float t);
// The enum name ("OutElastic"), as data files spell it.
std::string_view EaseName(Ease ease);
// The ease whose enum name is exactly `name` (case-sensitive), or nullopt for anything else.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
