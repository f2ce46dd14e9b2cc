/*
 * Counts frames and real time in a routine and writes the rate to the label each time enough time
 * has gathered. ShownRate's result is used as an index into the prepared strings, so it has to
 * stay within 0 to MAX_SHOWN_RATE.
 */
#include "src/devtools/FpsMeter.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace blockfall {

int FpsMeter::ShownRate(int frames, float seconds) {
    if (frames <= 0 || !(seconds > 0.0f)) return 0;
    // Adding a half makes the cast round: 29 frames in 0.5 s give 58.5 and show 58. The cap is
    // tested before the cast, which is undefined for floats too large for an int.
    const float rate = static_cast<float>(frames) / seconds + 0.5f;
    return rate >= static_cast<float>(MAX_SHOWN_RATE) ? MAX_SHOWN_RATE : static_cast<int>(rate);
}

std::string FpsMeter::GetShownText() const {
    return text ? text->text : std::string();
}

void FpsMeter::OnEnable() {
    // Hiding the meter stops its routine: every showing measures afresh.
    text = GetComponent<engine::Text>();
    if (cachedNumberStrings.empty())
        for (int i = 0; i <= MAX_SHOWN_RATE; ++i) cachedNumberStrings.push_back(std::to_string(i));
    StartRoutine(Measure());
}

engine::Routine FpsMeter::Measure() {
    int frames = 0;
    float seconds = 0.0f;
    while (true) {
        co_await engine::NextFrame{};
        ++frames;
        seconds += GetWorld().GetTime().unscaledDeltaTime;
        if (seconds < MEASURE_SECONDS) continue;
        if (text) text->text = cachedNumberStrings[static_cast<size_t>(ShownRate(frames, seconds))];
        frames = 0;
        seconds = 0.0f;
    }
}

}  // namespace blockfall
