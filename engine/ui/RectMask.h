#pragma once
// Clips the drawing and the pointer hits of its subtree to its rectangle (a scissor on screen,
// the axis-aligned box around the rectangle when it is rotated).
#include "engine/scene/Component.h"

namespace engine {

class RectMask final : public Component {};

}  // namespace engine
