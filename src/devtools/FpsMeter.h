#pragma once
// A frames-per-second counter in a text label: the rate over the last half second or so.
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace blockfall {

class FpsMeter : public engine::Component {
public:
    static constexpr int MAX_SHOWN_RATE = 120;      // frames per second; faster shows this
    static constexpr float MEASURE_SECONDS = 0.5f;  // unscaled seconds gathered per reading

    // The rate shown for `frames` frames in `seconds`: rounded to the nearest whole, capped at 120.
    static int ShownRate(int frames, float seconds);
    // The label's text as last shown.
    std::string GetShownText() const;

protected:
    void OnEnable() override;

private:
    engine::Routine Measure();

    engine::Text* text = nullptr;                  // the object's own label
    std::vector<std::string> cachedNumberStrings;  // "0" to "120", made once so readings allocate nothing
};

}  // namespace blockfall
