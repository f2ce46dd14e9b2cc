#pragma once
// The cut-outs of a simulated notched phone (--safe-area): black bands over the top and bottom
// edges of the screen, above everything the game draws, as the phone's notch and home bar hide
// that part of the picture. Touches go through them.
#include "engine/scene/World.h"

namespace blockfall {

struct CutOutMask {
    static constexpr const char* OBJECT_NAME = "CutOutMask";
    static constexpr int SORTING_ORDER = 32500;  // over the test ads too: the phone's glass is over everything

    // Makes the mask (kept over scene loads) for bands of these heights in screen pixels.
    static void Build(engine::World& world, int topPixels, int bottomPixels);
};

}  // namespace blockfall
