#pragma once
// An image: a sprite drawn simple, nine-sliced or filled (horizontally or radially) in its
// rectangle, tinted by its colour. Without a sprite it is a plain coloured rectangle.
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image final : public Graphic {
public:
    enum class Type { SIMPLE, SLICED, FILLED };
    enum class FillMethod { HORIZONTAL, RADIAL_360 };
    // Horizontal fills start at LEFT (0) or RIGHT (1); radial ones at BOTTOM (0), RIGHT (1), TOP (2), LEFT (3).
    static constexpr int ORIGIN_LEFT = 0, ORIGIN_RIGHT = 1;
    static constexpr int ORIGIN_BOTTOM = 0, ORIGIN_TOP = 2;

    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Sprite> overrideSprite;  // drawn instead of `sprite` while set
    Type type = Type::SIMPLE;
    FillMethod fillMethod = FillMethod::HORIZONTAL;
    int fillOrigin = 0;
    float fillAmount = 1.0f;  // 0..1
    bool fillClockwise = true;
    // Scales the sprite's pixel density: higher values draw a sliced sprite's borders smaller.
    float pixelsPerUnitMultiplier = 1.0f;

    // The sprite drawn: the override, else the sprite, else the built-in white one.
    const std::shared_ptr<Sprite>& GetActiveSprite() const;
    // Sprite pixels per canvas unit as drawn (the sprite's density × the multiplier ÷ the reference).
    float GetPixelsPerUnit() const;

    void Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) override;

private:
    void PopulateSliced(UiMeshBuilder& out, const Rect& rect, const Sprite& active);
    void PopulateRadial(UiMeshBuilder& out, const Rect& rect, const Rect& uv);
};

}  // namespace engine
