#pragma once
// The timed prize over a building: a ring that fills over the prize period, tappable once full,
// paying the building's prize in gems. A press before then (or a collection) shows the time left
// on a clock for a few seconds.
//
// The ring follows the building's stored timer on the wall clock, as the start menu's badge does,
// so the two agree on the moment a prize is ready.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class PrizeIndicator : public engine::Component {
public:
    static constexpr float REFILL_TIME = 14400.0f;  // seconds of wall-clock time
    static constexpr float TIME_SHOWN = 3.0f;       // seconds of real time the time left stays up
    static constexpr int GEM_PARTICLES = 20;

    bool isPrizeReady = false;
    float currentTime = 0.0f;  // seconds into the prize period
    std::string unitId;
    std::string areaId;
    engine::Vec3 worldPosition{0.0f};

    void SetUp(const std::string& unit);
    // The button: collects when ready, else shows the time left.
    void OnPressed();
    void Collect();
    void ShowRemainingTime();
    int GetPrize() const;
    bool IsTimeShown() const { return timeShown; }

    // "03:59:59": hours, minutes and seconds left of a period `currentTime` seconds in.
    static std::string FormatRemaining(float currentTime);

protected:
    void Update() override;

private:
    void Refresh();
    engine::Routine ShowTimeFor(int request);
    engine::Routine TurnHand();

    int timeRequests = 0;
    bool timeShown = false;
};

}  // namespace blockfall
