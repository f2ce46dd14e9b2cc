/*
 * Makes sprites from textures and paints the built-in ones in code. The atlas is painted once, on
 * first use, and each built-in sprite is a region of it created on its first request. These
 * sprites and the missing one are shared objects, so changing one changes it for everyone who
 * holds it.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr const char* LOG_TAG = "UI";
constexpr int ATLAS_SIZE = 256;             // pixels along each side
constexpr Rect WHITE_AREA{{0, 0}, {8, 8}};  // filled; the sprite samples its inner part
// Two pixels in from the filled area, so linear filtering at the sprite's edge doesn't reach the
// transparent texels around it.
constexpr Rect WHITE_SPRITE{{2, 2}, {6, 6}};
constexpr Rect ROUNDED_AREA{{16, 0}, {80, 64}};
constexpr float ROUNDED_RADIUS = 24.0f;  // pixels
constexpr Rect SHADOW_AREA{{96, 0}, {192, 96}};
constexpr float SHADOW_INSET = 16.0f;  // pixels of blur around the shape
constexpr float SHADOW_RADIUS = 24.0f;
constexpr Rect CIRCLE_AREA{{0, 112}, {128, 240}};

// Signed distance from a point to a rounded rectangle (negative inside).
float RoundedBoxDistance(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    // Measures from the box of the corner centres. With half sizes of 32 and a radius of 24, a
    // point 32 to the right of the centre gives q = (24, -8), and 24 + 0 - 24 = 0: on the edge.
    const Vec2 q = glm::abs(p - centre) - (half - Vec2(radius));
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Writes white with the alpha `coverage(pixel centre)` over an area of the atlas.
template <class F>
void Paint(Texture& atlas, const Rect& area, F coverage) {
    for (int y = static_cast<int>(area.min.y); y < static_cast<int>(area.max.y); ++y)
        for (int x = static_cast<int>(area.min.x); x < static_cast<int>(area.max.x); ++x) {
            const float a = std::clamp(coverage(Vec2(x + 0.5f, y + 0.5f)), 0.0f, 1.0f);
            atlas.SetPixel(x, y, 255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0f)));
        }
}

std::shared_ptr<Texture> MakeAtlas() {
    auto atlas = std::make_shared<Texture>(ATLAS_SIZE, ATLAS_SIZE, "BuiltinUiAtlas");
    // Transparent texels are white too, so linear filtering leaves no dark fringe.
    for (int y = 0; y < ATLAS_SIZE; ++y)
        for (int x = 0; x < ATLAS_SIZE; ++x) atlas->SetPixel(x, y, 255, 255, 255, 0);
    // Paint overwrites the texels of its area, so the clearing above must come first and the areas
    // must not overlap.
    Paint(*atlas, WHITE_AREA, [](Vec2) { return 1.0f; });
    Paint(*atlas, ROUNDED_AREA, [](Vec2 p) {
        // The edge itself gets half coverage, fading over one pixel: full at half a pixel inside,
        // none at half a pixel outside.
        return 0.5f - RoundedBoxDistance(p, ROUNDED_AREA.Center(), ROUNDED_AREA.Size() * 0.5f, ROUNDED_RADIUS);
    });
    Paint(*atlas, SHADOW_AREA, [](Vec2 p) {
        // The shape is drawn in by the inset so the blur fits the area. A distance of -16 gives t
        // = 1, 0 gives 0.5 and 16 gives 0; the curve below flattens both ends of that ramp.
        const float d =
            RoundedBoxDistance(p, SHADOW_AREA.Center(), SHADOW_AREA.Size() * 0.5f - Vec2(SHADOW_INSET), SHADOW_RADIUS);
        const float t = std::clamp(0.5f - d / (2.0f * SHADOW_INSET), 0.0f, 1.0f);  // 1 inside, 0 at the outer edge
        return t * t * (3.0f - 2.0f * t);
    });
    // The radius is 63 in an area of 128, which leaves a pixel for the soft edge.
    Paint(*atlas, CIRCLE_AREA,
          [](Vec2 p) { return 0.5f - (glm::length(p - CIRCLE_AREA.Center()) - (CIRCLE_AREA.Width() * 0.5f - 1.0f)); });
    return atlas;
}

std::shared_ptr<Sprite> MakeBuiltin(const char* name, Rect rect, Vec4 border) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    // Asking for the atlas here makes sure it is painted before any built-in sprite points at it.
    sprite->texture = Sprite::BuiltinAtlas();
    sprite->rect = rect;
    sprite->border = border;
    return sprite;
}

}  // namespace

Rect Sprite::UvRect() const {
    if (!texture) return {{0, 0}, {1, 1}};
    const Vec2 size(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    // In the 256 pixel atlas, pixels 2 to 6 become 0.0078 to 0.0234.
    return {rect.min / size, rect.max / size};
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, Vec4 border, float ppu) {
    auto sprite = std::make_shared<Sprite>();
    // Missing() itself comes through here, so Texture::Missing() must not be null; its static
    // would be entered again while still being initialised.
    if (!texture) return Missing();
    sprite->name = texture->GetName();
    sprite->rect = {{0, 0}, {static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())}};
    // The move empties the parameter, so the name and size are read before it.
    sprite->texture = std::move(texture);
    sprite->border = border;
    sprite->pixelsPerUnit = ppu;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Load(const std::filesystem::path& path, Vec4 border) {
    std::shared_ptr<Texture> texture = Texture::LoadPng(path);
    if (!texture) {
        Log::Warning("SPRITE: [" + path.string() + "] missing; using the checker board", LOG_TAG);
        return Missing();
    }
    return FromTexture(std::move(texture), border);
}

std::shared_ptr<Sprite> Sprite::Missing() {
    static const std::shared_ptr<Sprite> missing = [] {
        // The name is set inside the initialiser, so it is written once rather than on each call.
        auto sprite = FromTexture(Texture::Missing());
        sprite->name = "Missing";
        return sprite;
    }();
    return missing;
}

std::shared_ptr<Texture> Sprite::BuiltinAtlas() {
    static const std::shared_ptr<Texture> atlas = MakeAtlas();
    return atlas;
}

std::shared_ptr<Sprite> Sprite::White() {
    static const auto sprite = MakeBuiltin("White", WHITE_SPRITE, Vec4(0.0f));
    return sprite;
}

std::shared_ptr<Sprite> Sprite::RoundedRectangle() {
    // One pixel more than the radius keeps the whole curve inside the corner slices; of the 64
    // pixels, 14 are left to stretch.
    static const auto sprite = MakeBuiltin("RoundedRectangle", ROUNDED_AREA, Vec4(ROUNDED_RADIUS + 1.0f));
    return sprite;
}

std::shared_ptr<Sprite> Sprite::SoftShadow() {
    // The slices must hold the blur as well as the curve: 16 + 24 + 1 = 41 pixels a side, leaving
    // 14 of 96 to stretch.
    static const auto sprite = MakeBuiltin("SoftShadow", SHADOW_AREA, Vec4(SHADOW_INSET + SHADOW_RADIUS + 1.0f));
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Circle() {
    static const auto sprite = MakeBuiltin("Circle", CIRCLE_AREA, Vec4(0.0f));
    return sprite;
}

}  // namespace engine
