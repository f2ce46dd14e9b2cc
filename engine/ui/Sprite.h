#pragma once
// A region of a texture drawn by UI images: its rectangle in texture pixels, the nine-slice border
// (left, bottom, right, top, in pixels) and its pixel density. Built-in sprites share one atlas so
// plain panels, rounded buttons, their shadows and circles draw in one batch.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"

namespace engine {

class Sprite {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    std::string name = "Sprite";
    std::shared_ptr<Texture> texture;
    Rect rect;          // in texture pixels
    Vec4 border{0.0f};  // left, bottom, right, top, in texture pixels
    Vec2 pivot{0.5f};
    float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT;

    bool HasBorder() const { return border != Vec4(0.0f); }
    // The rectangle as texture coordinates.
    Rect UvRect() const;
    // A sprite covering a whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, Vec4 border = Vec4(0.0f),
                                               float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    // Loads a PNG as a sprite; a missing or broken file logs and answers the visible Missing() sprite.
    static std::shared_ptr<Sprite> Load(const std::filesystem::path& path, Vec4 border = Vec4(0.0f));
    static std::shared_ptr<Sprite> Missing();

    // Built-in sprites of the UI atlas.
    static std::shared_ptr<Sprite> White();             // a plain white square, for coloured panels
    static std::shared_ptr<Sprite> RoundedRectangle();  // white, corner radius 24 px, nine-sliced
    static std::shared_ptr<Sprite> SoftShadow();        // a blurred rounded rectangle, nine-sliced, to lay under one
    static std::shared_ptr<Sprite> Circle();            // a white disc of 128 px
    static std::shared_ptr<Texture> BuiltinAtlas();
};

}  // namespace engine
