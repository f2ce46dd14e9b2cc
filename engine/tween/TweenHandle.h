#pragma once
// Value handles to tweens and sequences held by a TweenManager. A handle never owns anything: once its
// tween finishes or is killed the handle expires, and every manager call on it becomes a harmless no-op.
#include <cstdint>

namespace engine {

// Slot index plus generation; generation 0 is never issued, so a default handle is always expired.
struct TweenHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(TweenHandle, TweenHandle) = default;
};

// Same layout as TweenHandle, but a distinct type so the two cannot be mixed up.
struct SequenceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(SequenceHandle, SequenceHandle) = default;
};

}  // namespace engine
