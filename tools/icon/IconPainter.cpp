#include "tools/icon/IconPainter.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "src/core/AppConfig.h"
#include "src/ui/framework/UiColors.h"

namespace icon {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float NO_HIT = std::numeric_limits<float>::infinity();
constexpr int SAMPLES = 5;                 // per pixel along each axis: 25 rays smooth every edge
constexpr float CAMERA_ELEVATION = 52.0f;  // degrees above the ground the view looks down from
constexpr float VIEW_WIDTH = 3.3f;         // world units across the picture
constexpr Vec3 VIEW_CENTRE{0.0f, 0.55f, 0.05f};
constexpr float HOLE_RADIUS = 1.0f;         // world units; the hole is centred on the origin
constexpr float CORNER_RADIUS = 0.2f;       // of the rounded square, as a share of the size
constexpr float SHADOW_STRENGTH = 0.14f;
constexpr float AMBIENT = 0.58f;
constexpr float BEVEL = 0.06f;              // share of a block's side lit as a soft edge

// One block: a cube with its centre, its side and its turn (Euler angles in degrees).
struct Block {
    Vec3 centre;
    float side;
    Vec3 turn;
};

// Largest first, as the palette's colours go: the one half swallowed, then three falling in.
constexpr Block BLOCKS[] = {
    {{0.05f, -0.30f, 0.38f}, 0.80f, {18.0f, 34.0f, -12.0f}},
    {{-0.62f, 0.95f, 0.05f}, 0.62f, {-24.0f, 20.0f, 30.0f}},
    {{0.66f, 1.30f, -0.10f}, 0.54f, {35.0f, -28.0f, 14.0f}},
    {{-0.08f, 1.95f, -0.35f}, 0.42f, {-12.0f, 50.0f, -36.0f}},
};

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

struct Hit {
    float t = NO_HIT;
    Vec3 normal{0.0f};
    Vec3 colour{0.0f};
    Vec2 faceUv{0.5f};  // where on a block's face, 0..1 across each side
};

struct PlacedBlock {
    glm::mat3 axes;  // columns: the block's own axes in the world
    Vec3 centre;
    float half;
    Vec3 colour;
};

// The slab test against a turned cube; the face's normal and where on it the ray lands.
Hit IntersectBlock(const Ray& ray, const PlacedBlock& block) {
    const glm::mat3 toLocal = glm::transpose(block.axes);
    const Vec3 o = toLocal * (ray.origin - block.centre);
    const Vec3 d = toLocal * ray.direction;
    float tNear = -NO_HIT, tFar = NO_HIT;
    int axis = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-8f) {
            if (std::abs(o[i]) > block.half) return {};
            continue;
        }
        float t1 = (-block.half - o[i]) / d[i];
        float t2 = (block.half - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return {};
    }
    if (tNear <= 0.0f) return {};
    Hit hit;
    hit.t = tNear;
    Vec3 normal(0.0f);
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    hit.normal = block.axes * normal;
    const Vec3 local = (o + d * tNear) / (2.0f * block.half) + 0.5f;
    hit.faceUv = Vec2(local[(axis + 1) % 3], local[(axis + 2) % 3]);
    hit.colour = block.colour;
    return hit;
}

class Scene {
public:
    explicit Scene(const Palette& palette) : palette(palette) {
        for (size_t i = 0; i < std::size(BLOCKS) && i < palette.blocks.size(); ++i) {
            const Block& b = BLOCKS[i];
            glm::mat4 turn(1.0f);
            turn = glm::rotate(turn, glm::radians(b.turn.y), Vec3(0, 1, 0));
            turn = glm::rotate(turn, glm::radians(b.turn.x), Vec3(1, 0, 0));
            turn = glm::rotate(turn, glm::radians(b.turn.z), Vec3(0, 0, 1));
            blocks.push_back({glm::mat3(turn), b.centre, b.side * 0.5f, Vec3(palette.blocks[i])});
        }
    }

    // The colour seen along a ray.
    Vec3 Trace(const Ray& ray) const {
        // The ground (y = 0) is crossed once on the way down; the hole lets the ray on into the pit.
        const float tGround = -ray.origin.y / ray.direction.y;
        const Vec3 crossing = ray.origin + ray.direction * tGround;
        const bool intoHole = glm::length(Vec2(crossing.x, crossing.z)) < HOLE_RADIUS;

        Hit nearest;
        for (const PlacedBlock& block : blocks) {
            Hit hit = IntersectBlock(ray, block);
            // Below the ground a block is seen only through the opening.
            if (hit.t < nearest.t && (hit.t <= tGround || intoHole)) nearest = hit;
        }
        if (!intoHole) {
            if (nearest.t < tGround) return ShadeBlock(ray, nearest);
            return ShadeGround(crossing);
        }
        const float tWall = PitWall(ray);
        if (nearest.t < tWall) return ShadeBlock(ray, nearest);
        return ShadePit(ray.origin + ray.direction * tWall);
    }

private:
    static Vec3 Light() { return glm::normalize(Vec3(-0.25f, 1.0f, 0.2f)); }

    // The far side of the pit's round wall, seen from inside.
    static float PitWall(const Ray& ray) {
        const Vec2 o(ray.origin.x, ray.origin.z), d(ray.direction.x, ray.direction.z);
        const float a = glm::dot(d, d), b = 2.0f * glm::dot(o, d), c = glm::dot(o, o) - HOLE_RADIUS * HOLE_RADIUS;
        const float disc = b * b - 4.0f * a * c;
        if (a < 1e-8f || disc < 0.0f) return NO_HIT;
        return (-b + std::sqrt(disc)) / (2.0f * a);
    }

    bool InShadow(const Vec3& point) const {
        const Ray toLight{point + Light() * 1e-3f, Light()};
        for (const PlacedBlock& block : blocks)
            if (IntersectBlock(toLight, block).t < NO_HIT) return true;
        return false;
    }

    Vec3 ShadeBlock(const Ray& ray, const Hit& hit) const {
        const Vec3 point = ray.origin + ray.direction * hit.t;
        const float lit = AMBIENT + (1.0f - AMBIENT) * std::max(0.0f, glm::dot(hit.normal, Light()));
        Vec3 colour = hit.colour * lit;
        // Soft lighter edges, as the game's rounded blocks catch the light.
        const float edge = std::min({hit.faceUv.x, hit.faceUv.y, 1.0f - hit.faceUv.x, 1.0f - hit.faceUv.y});
        if (edge < BEVEL) colour = glm::mix(colour, Vec3(1.0f), 0.28f * (1.0f - edge / BEVEL));
        // Inside the pit the light fades with the depth.
        if (point.y < 0.0f) colour = glm::mix(Vec3(palette.pit) * 0.5f, colour, std::exp(point.y * 3.0f));
        return colour;
    }

    Vec3 ShadeGround(const Vec3& point) const {
        Vec3 colour(palette.ground);
        // Farther ground a touch cooler and darker, as in the game's light.
        colour *= 1.0f - 0.06f * std::clamp(-point.z * 0.35f + 0.3f, 0.0f, 1.0f);
        const float rim = glm::length(Vec2(point.x, point.z)) - HOLE_RADIUS;
        colour *= 1.0f - 0.18f * std::exp(-rim / 0.05f);  // the lip darkens just round the opening
        if (InShadow(point)) colour *= 1.0f - SHADOW_STRENGTH;
        return colour;
    }

    Vec3 ShadePit(const Vec3& point) const {
        const Vec3 inward = -glm::normalize(Vec3(point.x, 0.0f, point.z));
        const float lit = 0.75f + 0.25f * std::max(0.0f, glm::dot(inward, Light()));
        return Vec3(palette.pit) * lit * (0.3f + 0.9f * std::exp(point.y * 1.4f));
    }

    const Palette& palette;
    std::vector<PlacedBlock> blocks;
};

// How much of a pixel lies inside the rounded square, 0..1.
float RoundedSquareCoverage(float x, float y, float size) {
    const float radius = CORNER_RADIUS * size;
    const float cx = std::clamp(x, radius, size - radius), cy = std::clamp(y, radius, size - radius);
    const float outside = std::hypot(x - cx, y - cy) - radius;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Picture Paint(const Palette& palette, int size, bool roundedCorners) {
    const Scene scene(palette);
    const float elevation = glm::radians(CAMERA_ELEVATION);
    const Vec3 forward(0.0f, -std::sin(elevation), -std::cos(elevation));
    const Vec3 right(1.0f, 0.0f, 0.0f);
    const Vec3 up = glm::cross(right, forward);
    const float worldPerPixel = VIEW_WIDTH / static_cast<float>(size);

    Picture picture;
    picture.size = size;
    picture.rgba.resize(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Vec3 sum(0.0f);
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const float u = (static_cast<float>(px) + (sx + 0.5f) / SAMPLES) * worldPerPixel - VIEW_WIDTH * 0.5f;
                    const float v = VIEW_WIDTH * 0.5f - (static_cast<float>(py) + (sy + 0.5f) / SAMPLES) * worldPerPixel;
                    sum += scene.Trace({VIEW_CENTRE + right * u + up * v - forward * 20.0f, forward});
                }
            Vec3 colour = sum / static_cast<float>(SAMPLES * SAMPLES);
            // A faint vignette draws the eye to the hole.
            const Vec2 fromCentre = (Vec2(px, py) + 0.5f) / static_cast<float>(size) - 0.5f;
            colour *= 1.0f - 0.16f * glm::dot(fromCentre, fromCentre);
            const float alpha =
                roundedCorners ? RoundedSquareCoverage(px + 0.5f, py + 0.5f, static_cast<float>(size)) : 1.0f;
            uint8_t* out = picture.rgba.data() + (static_cast<size_t>(py) * size + px) * 4;
            out[0] = ToByte(colour.r);
            out[1] = ToByte(colour.g);
            out[2] = ToByte(colour.b);
            out[3] = ToByte(alpha);
        }
    }
    return picture;
}

bool LoadPalette(const std::filesystem::path& assets, Palette& palette, std::string& error) {
    const std::optional<blockfall::AppConfig> config =
        blockfall::AppConfig::Load(assets / "config" / "AppConfig.json", error);
    if (!config) return false;
    using blockfall::UiColors;
    palette.blocks = {config->signatureColor, UiColors::GOLD, UiColors::GREEN, UiColors::PURPLE};
    return true;
}

bool WritePng(const Picture& picture, const std::filesystem::path& file, std::string& error) {
    if (!stbi_write_png(file.string().c_str(), picture.size, picture.size, 4, picture.rgba.data(), picture.size * 4)) {
        error = file.string() + ": could not be written";
        return false;
    }
    return true;
}

bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality, std::string& error) {
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.rgba.size() / 4 * 3);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) rgb.insert(rgb.end(), picture.rgba.begin() + i, picture.rgba.begin() + i + 3);
    if (!stbi_write_jpg(file.string().c_str(), picture.size, picture.size, 3, rgb.data(), quality)) {
        error = file.string() + ": could not be written";
        return false;
    }
    return true;
}

}  // namespace icon
