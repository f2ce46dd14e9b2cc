#pragma once
// Shared pieces of the corner-rounding formulas. Every divisor is kept at least at its guard, so a
// zero size, roundness or sprite density gives the smallest positive value, never a division by 0.
#include <algorithm>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace blockfall {

struct UiEffectMath {
    static constexpr float CORNER_SCALE = 200.0f;  // multiplier x min side x roundness
    static constexpr float MIN_LENGTH = 0.001f;    // guard of sizes and roundness
    static constexpr float MIN_PPU = 0.0001f;      // guard of pixel densities

    // The pixels per unit of the image's drawn sprite.
    static float SpritePpu(const engine::Image& image) {
        return std::max(image.GetActiveSprite()->pixelsPerUnit, MIN_PPU);
    }
    // max(min(width, height), 0.001) of a rectangle as last laid out; the guard without one.
    static float MinSide(const engine::RectTransform* rect) {
        if (!rect) return MIN_LENGTH;
        const engine::Vec2 size = rect->GetSize();
        return std::max(std::min(size.x, size.y), MIN_LENGTH);
    }
    // Sets the multiplier and asks for a redraw, only when it changes.
    static void SetMultiplier(engine::Image& image, float multiplier) {
        if (image.pixelsPerUnitMultiplier == multiplier) return;
        image.pixelsPerUnitMultiplier = multiplier;
        image.SetVerticesDirty();
    }
};

}  // namespace blockfall
