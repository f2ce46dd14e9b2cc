#pragma once
// How a tween or sequence with more than one loop starts each new loop.

namespace engine {

enum class LoopType {
    Restart,      // jump back to the start value and play again
    Yoyo,         // play backwards, then forwards again, retracing the same eased path
    Incremental,  // each loop continues from where the last ended, adding (end - start) again
};

}  // namespace engine
