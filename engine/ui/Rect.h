#pragma once
// An axis-aligned rectangle by its corners (min bottom left, max top right, y up).
#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    static Rect FromPositionSize(Vec2 position, Vec2 size) { return {position, position + size}; }
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
    // The overlap of both; empty (max below min clamped to min) when they don't meet.
    Rect Intersect(const Rect& other) const {
        Rect out{glm::max(min, other.min), glm::min(max, other.max)};
        out.max = glm::max(out.max, out.min);
        return out;
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine
