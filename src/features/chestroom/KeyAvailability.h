#pragma once
// What level construction needs from the chest room: whether the level being built may carry a
// key. The chest room manager implements it and registers itself; while nothing is registered no
// level ever carries a key.

namespace blockfall {

class KeyAvailability {
public:
    static inline KeyAvailability* instance = nullptr;

    virtual ~KeyAvailability() {
        if (instance == this) instance = nullptr;
    }

    // True when the level being built may carry a key (false on bonus and challenge levels).
    virtual bool IsKeyOffered() const = 0;

    static bool IsKeyAvailable() { return instance && instance->IsKeyOffered(); }
};

}  // namespace blockfall
