/*
 * Turns a sprite and a rectangle into quads or triangles for the mesh builder. Populate sets the
 * texture first and then picks one path: a plain quad, nine quads for a bordered sliced sprite, a
 * shortened quad for a horizontal fill, or a triangle fan for a radial one. The sprite is looked
 * up on each call, so a changed override shows the next time the geometry is made.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {
constexpr float MIN_PIXELS_PER_UNIT = 1e-4f;  // keeps a zero density from dividing by zero
constexpr float TWO_PI = 6.28318530718f;
}  // namespace

// Answers a reference, so the fallback must live in a static; a local would leave the caller with
// a dangling one.
const std::shared_ptr<Sprite>& Image::GetActiveSprite() const {
    if (overrideSprite) return overrideSprite;
    if (sprite) return sprite;
    static const std::shared_ptr<Sprite> white = Sprite::White();
    return white;
}

float Image::GetPixelsPerUnit() const {
    const float density = GetActiveSprite()->pixelsPerUnit * pixelsPerUnitMultiplier;
    return std::max(density, MIN_PIXELS_PER_UNIT) / Canvas::REFERENCE_PIXELS_PER_UNIT;
}

void Image::Populate(UiMeshBuilder& out, const Rect& rect, float /*pixelScale*/) {
    const Sprite& active = *GetActiveSprite();
    out.SetTexture(active.texture ? active.texture : Sprite::BuiltinAtlas());
    const Rect uv = active.UvRect();
    // A sliced sprite without a border has nothing to keep unstretched and falls through to the
    // plain quad.
    if (type == Type::SLICED && active.HasBorder()) {
        PopulateSliced(out, rect, active);
        return;
    }
    if (type != Type::FILLED) {
        out.Quad(rect, uv, color);
        return;
    }
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::RADIAL_360) {
        PopulateRadial(out, rect, uv);
        return;
    }
    // For a rectangle from -50 to 50 and an amount of 0.25, a left origin keeps -50 to -25 and a
    // right origin 25 to 50.
    Rect part = rect;
    if (fillOrigin == ORIGIN_RIGHT)
        part.min.x = rect.max.x - rect.Width() * amount;
    else
        part.max.x = rect.min.x + rect.Width() * amount;
    out.QuadIn(part, rect, uv, color);
}

void Image::PopulateSliced(UiMeshBuilder& out, const Rect& rect, const Sprite& active) {
    // Borders in local units; when they don't fit the rectangle they shrink together.
    Vec4 border = active.border / GetPixelsPerUnit();
    const Vec2 size = rect.Size();
    const float sumX = border.x + border.z, sumY = border.y + border.w;
    // Both sides shrink by the same factor: borders of 30 and 10 in a width of 20 become 15 and 5,
    // and the middle column gets no width.
    if (sumX > size.x && sumX > 0.0f) border.x *= size.x / sumX, border.z *= size.x / sumX;
    if (sumY > size.y && sumY > 0.0f) border.y *= size.y / sumY, border.w *= size.y / sumY;
    const Vec2 texel =
        active.texture ? Vec2(1.0f / active.texture->GetWidth(), 1.0f / active.texture->GetHeight()) : Vec2(0.0f);
    const Rect uv = active.UvRect();
    const float xs[4] = {rect.min.x, rect.min.x + border.x, rect.max.x - border.z, rect.max.x};
    const float ys[4] = {rect.min.y, rect.min.y + border.y, rect.max.y - border.w, rect.max.y};
    // The cuts in the texture use the border in texture pixels, not the shrunken one, so a
    // squeezed corner still shows its whole picture.
    const float us[4] = {uv.min.x, uv.min.x + active.border.x * texel.x, uv.max.x - active.border.z * texel.x,
                         uv.max.x};
    const float vs[4] = {uv.min.y, uv.min.y + active.border.y * texel.y, uv.max.y - active.border.w * texel.y,
                         uv.max.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            out.Quad({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, {{us[i], vs[j]}, {us[i + 1], vs[j + 1]}}, color);
}

void Image::PopulateRadial(UiMeshBuilder& out, const Rect& rect, const Rect& uv) {
    // A fan from the centre to points on the rectangle's edge: the start and end of the sweep and
    // every corner in between, so each triangle's outer side lies on one edge.
    const Vec2 centre = rect.Center();
    const Vec2 half = rect.Size() * 0.5f;
    // An empty rectangle would make toUv divide by zero.
    if (half.x <= 0.0f || half.y <= 0.0f) return;
    const float origins[4] = {-TWO_PI / 4.0f, 0.0f, TWO_PI / 4.0f, TWO_PI / 2.0f};  // bottom, right, top, left
    const float start = origins[std::clamp(fillOrigin, 0, 3)];
    const float direction = fillClockwise ? -1.0f : 1.0f;
    const float sweep = std::clamp(fillAmount, 0.0f, 1.0f) * TWO_PI;
    // Follows a ray from the centre to whichever edge it meets first. With half sizes 50 and 20,
    // angle 0 gives tx = 50 and a huge ty, so the point is 50 to the right; the huge value stands
    // for an edge the ray runs parallel to.
    const auto edgePoint = [&](float angle) {
        const Vec2 d(std::cos(angle), std::sin(angle));
        const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    std::vector<float> offsets{0.0f};
    for (int corner = 0; corner < 4; ++corner) {
        const Vec2 c((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y);
        float offset = (std::atan2(c.y, c.x) - start) * direction;
        // The inner fmod keeps the sign, so a turn is added and the remainder taken again to land
        // in 0 to one turn: -90 degrees becomes 270.
        offset = std::fmod(std::fmod(offset, TWO_PI) + TWO_PI, TWO_PI);
        // Corners exactly at either end are left out, since 0 and the sweep are in the list
        // already and a repeat would add an empty triangle.
        if (offset > 0.0f && offset < sweep) offsets.push_back(offset);
    }
    offsets.push_back(sweep);
    std::sort(offsets.begin(), offsets.end());
    const auto toUv = [&](Vec2 p) { return uv.min + (p - rect.min) / rect.Size() * uv.Size(); };
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
        const Vec2 a = edgePoint(start + direction * offsets[i]);
        const Vec2 b = edgePoint(start + direction * offsets[i + 1]);
        out.Triangle(centre, a, b, toUv(centre), toUv(a), toUv(b), color);
    }
}

}  // namespace engine
