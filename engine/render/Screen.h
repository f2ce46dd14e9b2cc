#pragma once
// The size of what the world is drawn into, in pixels: the play area of the window's drawable area,
// or of the size the command line gives a headless run. Cameras derive their aspect and pixel
// conversions from it. A window wider than the widest play area shows it centred, pillar-boxed.
#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class Screen final : public WorldExtension {
public:
    static constexpr int DEFAULT_WIDTH = 540;  // pixels; portrait 9:16
    static constexpr int DEFAULT_HEIGHT = 960;

    explicit Screen(World& /*world*/) {}

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    Vec2 GetSize() const { return Vec2(static_cast<float>(width), static_cast<float>(height)); }
    float GetAspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    // Sizes below one pixel are raised to one, so aspects stay finite.
    void SetSize(int w, int h) {
        width = w < 1 ? 1 : w;
        height = h < 1 ? 1 : h;
    }

    // The widest play area (width / height); 0 lets the play area take any shape.
    void SetMaxAspect(float aspect) { maxAspect = aspect > 0.0f ? aspect : 0.0f; }
    float GetMaxAspect() const { return maxAspect; }
    // Takes the play area of a window's drawable size: its size, and its offset from the
    // drawable's bottom-left corner in pixels.
    void FitWindow(int windowWidth, int windowHeight) {
        const int h = windowHeight < 1 ? 1 : windowHeight;
        int w = windowWidth < 1 ? 1 : windowWidth;
        if (maxAspect > 0.0f && static_cast<float>(w) > maxAspect * static_cast<float>(h))
            w = static_cast<int>(maxAspect * static_cast<float>(h) + 0.5f);
        SetSize(w, h);
        offsetX = ((windowWidth < 1 ? 1 : windowWidth) - width) / 2;
    }
    int GetOffsetX() const { return offsetX; }

private:
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    float maxAspect = 0.0f;
    int offsetX = 0;
};

}  // namespace engine
