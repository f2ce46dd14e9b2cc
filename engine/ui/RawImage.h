#pragma once
// A texture drawn straight into the rectangle through a UV rectangle; with a repeating texture a
// UV rectangle wider than 1 tiles it.
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Texture.h"

namespace engine {

class RawImage final : public Graphic {
public:
    std::shared_ptr<Texture> texture;  // null draws the visible missing-texture checker board
    Rect uvRect{{0.0f, 0.0f}, {1.0f, 1.0f}};

    // The UV rectangle as origin (x, y) and extent (width, height).
    Vec4 GetUvRect() const { return Vec4(uvRect.min, uvRect.Size()); }
    void SetUvRect(Vec4 value) { uvRect = Rect::FromPositionSize(Vec2(value.x, value.y), Vec2(value.z, value.w)); }

    void Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) override;
};

}  // namespace engine
