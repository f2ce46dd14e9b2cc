#pragma once
// The size of what the world is drawn into, in pixels: the window's drawable area, or the size the
// command line gives a headless run. Cameras derive their aspect and pixel conversions from it.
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

private:
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
};

}  // namespace engine
