#pragma once
// What the UI manager needs from the road map at a level start: whether the map covers this level's
// start (then the map itself tells the manager when it closes). The road map implements it and
// registers itself; while nothing is registered the map is never shown.

namespace blockfall {

class RoadMapSource {
public:
    static inline RoadMapSource* instance = nullptr;

    virtual ~RoadMapSource() {
        if (instance == this) instance = nullptr;
    }

    // True when the map is shown before the level being started (and while it is still up).
    virtual bool ShouldBeVisible() const = 0;

    static bool ShouldShow() { return instance && instance->ShouldBeVisible(); }
};

}  // namespace blockfall
