/*
 * Turns plain SkinLook descriptions into meshes, materials and object templates, and animates the
 * resulting objects. MakeLooks fills the catalogue once; CreateTemplate then generates a look's
 * meshes and materials into a shared LookParts, and its callback runs Build to assemble an object
 * tree from them. The geometry goes through MeshBuilder, with radii from OuterRadius and colours
 * from RimColour baked into the vertices. Build attaches a SkinAnimator to the part that moves,
 * and that component changes only its own object's transform and, for a pulse, the tint of its
 * renderer.
 */
#include "src/features/skins/SkinLooks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/gameplay/HoleController.h"

namespace blockfall {
namespace {

using engine::Color;
using engine::Mesh;
using engine::Vec2;
using engine::Vec3;
using Shape = SkinLook::Shape;
using Pattern = SkinLook::Pattern;
using Animation = SkinLook::Animation;

constexpr float TAU = 6.28318530718f;
constexpr float OPENING = HoleController::OPENING_RADIUS;  // local units of the hole
constexpr float LIFT = 0.01f;              // local units above the ground: the skin never flickers into it
constexpr int SEGMENTS_PER_LOBE = 8;       // enough for straight polygon sides and crisp teeth
constexpr int ROUND_SEGMENTS = 72;
constexpr float BEAD_RADIUS = 0.09f;       // local units
constexpr float ORBIT_DOT_RADIUS = 0.11f;  // local units
constexpr int ORBIT_DOTS = 3;
constexpr float PULSE_SCALE = 0.12f;       // how much a pulsing glow grows at its peak
constexpr float PULSE_LOW_ALPHA = 0.35f;   // of the glow's tint at the bottom of a pulse

// How far the rim reaches past `width` at an angle, as a fraction of `width` (1 = round).
float ShapeFactor(const SkinLook& look, float angle) {
    // At least one lobe, so a look that leaves `lobes` at 0 still gets a valid period.
    const float k = static_cast<float>(std::max(look.lobes, 1));
    switch (look.shape) {
        case Shape::ROUND: return 1.0f;
        // The sine touches zero `lobes` times per turn, giving that many bumps. The square root
        // makes them full and the notches between them sharp; the factor runs from 0.45 in a notch
        // to 1.35 on top.
        case Shape::SCALLOP: return 0.45f + 0.9f * std::sqrt(std::abs(std::sin(angle * k * 0.5f)));
        case Shape::STAR: {
            const float t = std::fmod(angle * k / TAU, 1.0f);  // 0..1 across one point
            // A triangle wave: 0.35 in the valleys (t = 0 or 1) and 2.55 at the tip (t = 0.5). For
            // "lava", with a width of 0.16, the rim reaches from 0.056 to 0.408 past the opening.
            return 0.35f + 2.2f * (1.0f - std::abs(2.0f * t - 1.0f));
        }
        case Shape::GEAR: {
            const float t = std::fmod(angle * k / TAU, 1.0f);
            // A tooth fills the middle half of each period. The radius is only sampled at segment
            // edges, so the flanks become short slopes between two samples, not vertical steps.
            return t > 0.2f && t < 0.7f ? 1.9f : 0.7f;
        }
        case Shape::POLYGON: return 1.0f;  // handled as a polygon outline below
        case Shape::WAVE: return 1.0f + 0.45f * std::sin(angle * k);
        case Shape::PETALS: {
            // Negative cosines are cut to zero, which leaves a flat gap at 0.4 for half of each
            // period between petals that rise to 2.0.
            const float c = std::max(0.0f, std::cos(angle * k));
            return 0.4f + 1.6f * c * c;
        }
    }
    return 1.0f;
}

float OuterRadius(const SkinLook& look, float angle) {
    if (look.shape == Shape::POLYGON) {
        // A polygon whose inscribed circle is the rim's outer edge: straight sides between corners.
        const float sides = static_cast<float>(std::max(look.lobes, 3));
        const float step = TAU / sides;
        // The angle from the middle of the nearest side, within half a step either way. With 6
        // sides a step is 60°, so 50° becomes fmod(80, 60) - 30 = -10°. Dividing by its cosine
        // keeps the side straight: the radius is smallest at the middle of a side and about 1.155
        // times larger at a hexagon's corners. Angles must not be negative, since fmod keeps the
        // sign; RimMesh passes 0 to a full turn.
        const float local = std::fmod(angle + step * 0.5f, step) - step * 0.5f;
        return (OPENING + look.width) / std::cos(local);
    }
    return OPENING + look.width * ShapeFactor(look, angle);
}

Color Lerp(Color a, Color b, float t) { return a + (b - a) * t; }

// Converts a hue of 0..1 to RGB at full brightness and 85% saturation. A hue of 0 gives (1, 0.15,
// 0.15), a red; 1 gives the same, so a rainbow closes without a seam.
Color Hue(float h) {
    const Vec3 k(1.0f, 2.0f / 3.0f, 1.0f / 3.0f);
    const Vec3 p = glm::abs(glm::fract(Vec3(h) + k) * 6.0f - Vec3(3.0f));
    const Vec3 rgb = glm::mix(Vec3(1.0f), glm::clamp(p - Vec3(1.0f), 0.0f, 1.0f), 0.85f);
    return Color(rgb, 1.0f);
}

// The rim's colour at segment `i` of `count`, `radial` of the way out (0 inner edge, 1 outer).
Color RimColour(const SkinLook& look, int i, int count, float radial, int band) {
    switch (look.pattern) {
        case Pattern::SOLID: return look.color;
        case Pattern::STRIPES: {
            // Segments per stripe, two stripes to a pair: 12 pairs on 72 segments give 72 / 24 =
            // 3. The division drops its remainder, so the pairs come out exactly only when twice
            // their number divides the segment count. The inner max guards against dividing by
            // zero, the outer one against a stripe of no segments.
            const int perStripe = std::max(1, count / std::max(1, 2 * look.stripes));
            return (i / perStripe) % 2 == 0 ? look.color : look.color2;
        }
        case Pattern::GRADIENT: return Lerp(look.color, look.color2, radial);
        case Pattern::RAINBOW: return Hue(static_cast<float>(i) / static_cast<float>(count));
        case Pattern::CHECKER: {
            const int perStripe = std::max(1, count / std::max(1, 2 * look.stripes));
            // Adding the band shifts the outer ring by one stripe against the inner one, which
            // turns stripes into a checker.
            return ((i / perStripe) + band) % 2 == 0 ? look.color : look.color2;
        }
    }
    return look.color;
}

// Builds flat-shaded quads: each quad has its own four vertices, its winding turned to face `want`.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) : mesh(std::make_shared<Mesh>()) { mesh->name = std::move(name); }

    // The corners must go round the quad in order, because it is split along the diagonal from a
    // to c. `want` only needs to point roughly to the visible side; its length does not matter.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color ca, Color cb, Color cc, Color cd, Vec3 want) {
        Vec3 normal = glm::cross(b - a, c - a);
        // When a, b and c lie on one line the other triangle may still have an area, so its normal
        // is tried before the quad is dropped.
        if (glm::length(normal) < 1e-9f) normal = glm::cross(c - a, d - a);
        if (glm::length(normal) < 1e-9f) return;
        normal = glm::normalize(normal);
        const bool flip = glm::dot(normal, want) < 0.0f;
        if (flip) normal = -normal;
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        // Corners are not shared with neighbouring quads: each quad needs its own normal for hard
        // edges and its own colours for crisp stripe borders.
        for (auto [p, c] : {std::pair{a, ca}, std::pair{b, cb}, std::pair{c, cc}, std::pair{d, cd}}) {
            mesh->positions.push_back(p);
            mesh->normals.push_back(normal);
            mesh->uvs.push_back(Vec2(0.0f));
            mesh->colors.push_back(c);
        }
        // Both triangles are reversed together with the normal, so that winding and lighting agree
        // on which side is the front.
        if (flip)
            mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        else
            mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    std::shared_ptr<Mesh> Finish() {
        mesh->MarkChanged();
        return mesh;
    }

private:
    std::shared_ptr<Mesh> mesh;
};

// Angle 0 lies on +x and grows towards +z; y is the height.
Vec3 Polar(float radius, float angle, float y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

int SegmentCount(const SkinLook& look) {
    if (look.shape == Shape::ROUND) return ROUND_SEGMENTS;
    const int lobes = std::max(look.lobes, look.shape == Shape::POLYGON ? 3 : 1);
    // Shapes with many lobes get more segments so that each lobe keeps at least eight: a gear of
    // 14 teeth uses 112, while a star of 6 points stays at 72.
    return std::max(ROUND_SEGMENTS, lobes * SEGMENTS_PER_LOBE);
}

// The rim: the top face from the opening's edge out to the shape, and its walls when it stands up.
std::shared_ptr<Mesh> RimMesh(const SkinLook& look) {
    MeshBuilder out("SkinRim");
    const int count = SegmentCount(look);
    const float h = look.height;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        const float a0 = TAU * static_cast<float>(i) / static_cast<float>(count);
        const float a1 = TAU * static_cast<float>(i + 1) / static_cast<float>(count);
        // Both edges of a segment are sampled from the same function, so neighbours meet without
        // gaps. The last a1 is a full turn, where the shapes repeat their value at 0, and the ring
        // closes.
        const float r0 = OuterRadius(look, a0), r1 = OuterRadius(look, a1);
        const bool checker = look.pattern == Pattern::CHECKER;
        // A checker splits the top face into an inner and an outer half; the other patterns need a
        // single band.
        const int bands = checker ? 2 : 1;
        for (int band = 0; band < bands; ++band) {
            const float t0 = static_cast<float>(band) / bands, t1 = static_cast<float>(band + 1) / bands;
            // Maps a fraction to a radius between the opening and the outer edge, so the border
            // between the checker's bands follows the shape's outline at half its reach.
            auto at = [&](float r, float t) { return OPENING + (r - OPENING) * t; };
            const Color inner = RimColour(look, i, count, t0, band), outer = RimColour(look, i, count, t1, band);
            out.Quad(Polar(at(r0, t0), a0, h), Polar(at(r0, t1), a0, h), Polar(at(r1, t1), a1, h), Polar(at(r1, t0), a1, h),
                     inner, outer, outer, inner, up);
        }
        // A flat rim has no walls. A raised one gets an outer and an inner wall, in darker shades
        // of the colours at the matching edge of the top face.
        if (h > 0.0f) {
            const Color side = RimColour(look, i, count, 1.0f, 0) * Color(0.8f, 0.8f, 0.8f, 1.0f);
            // Points outwards through the middle of the segment. The outer wall must face this way
            // and the inner wall the opposite way, into the opening.
            const Vec3 middle = Polar(1.0f, (a0 + a1) * 0.5f, 0.0f);
            out.Quad(Polar(r0, a0, 0.0f), Polar(r0, a0, h), Polar(r1, a1, h), Polar(r1, a1, 0.0f), side, side, side, side,
                     middle);
            const Color wall = RimColour(look, i, count, 0.0f, 0) * Color(0.65f, 0.65f, 0.65f, 1.0f);
            out.Quad(Polar(OPENING, a0, 0.0f), Polar(OPENING, a0, h), Polar(OPENING, a1, h), Polar(OPENING, a1, 0.0f),
                     wall, wall, wall, wall, -middle);
        }
    }
    return out.Finish();
}

// A flat band from `from` to `to` (radii), its colours fading from `inner` to `outer`.
std::shared_ptr<Mesh> BandMesh(const char* name, float from, float to, float y, Color inner, Color outer) {
    // Serves both the inner ring, which passes one colour twice, and the glow, whose outer colour
    // is transparent. It stays round whatever the rim's shape is.
    MeshBuilder out(name);
    for (int i = 0; i < ROUND_SEGMENTS; ++i) {
        const float a0 = TAU * static_cast<float>(i) / ROUND_SEGMENTS;
        const float a1 = TAU * static_cast<float>(i + 1) / ROUND_SEGMENTS;
        out.Quad(Polar(from, a0, y), Polar(to, a0, y), Polar(to, a1, y), Polar(from, a1, y), inner, outer, outer, inner,
                 Vec3(0.0f, 1.0f, 0.0f));
    }
    return out.Finish();
}

std::shared_ptr<engine::Material> MakeMaterial(const std::string& name, bool lit, bool blended) {
    // White, because the meshes carry the look's colours in their vertices.
    auto material = std::make_shared<engine::Material>(Color(1.0f), name);
    material->lit = lit;
    if (blended) material->SetAlpha(0.999f);  // drawn blended; the vertices carry the fade
    return material;
}

engine::SceneObject& Part(engine::SceneObject& parent, std::string name) {
    return parent.GetWorld().CreateObject(std::move(name), &parent);
}

// A hair above the rim's top face; beads are placed from here, and the inner ring sits at about
// half this height.
float RimTop(const SkinLook& look) { return look.height + 0.002f; }

// Everything a look is made of, shared by every instance of its template.
struct LookParts {
    SkinLook look;
    // Null where the look lacks the part. Build tests `inner` and `glow` directly, but takes
    // `bead` and `dot` on the strength of `look.beads` and the ORBIT animation, so CreateTemplate
    // must create those under the same conditions.
    std::shared_ptr<Mesh> rim, inner, glow, bead, dot;
    std::shared_ptr<engine::Material> solid, flat, blended;
};

void Build(engine::SceneObject& root, const LookParts& parts) {
    const SkinLook& look = parts.look;
    // Set before the early return, so that even the empty look has the same root position.
    // SkinFactory reads it from the prototype.
    root.GetTransform().SetLocalPosition({0.0f, LIFT, 0.0f});
    if (look.name == SkinLooks::NONE) return;
    if (parts.glow) {
        engine::SceneObject& glow = Part(root, "Glow");
        // Relative to the lifted root this is 0.006 above the ground: clear of the ground, yet
        // below a flat rim, which the glow passes under because it starts at the opening.
        glow.GetTransform().SetLocalPosition({0.0f, -0.004f, 0.0f});
        glow.AddComponent<engine::MeshRenderer>(parts.glow, parts.blended);
        // The pulse acts on the glow alone, so a PULSE look without a glow width does not move.
        if (look.animation == Animation::PULSE) {
            auto* pulse = glow.AddComponent<SkinAnimator>();
            pulse->animation = Animation::PULSE;
            pulse->speed = look.speed;
        }
    }
    engine::SceneObject& rim = Part(root, "Rim");
    rim.AddComponent<engine::MeshRenderer>(parts.rim, look.unlit ? parts.flat : parts.solid);
    // Only the rim turns. Beads are its children and turn with it, while the inner ring and the
    // glow hang from the root and stay still.
    if (look.animation == Animation::SPIN) {
        auto* spin = rim.AddComponent<SkinAnimator>();
        spin->animation = Animation::SPIN;
        spin->speed = look.speed;
    }
    if (parts.inner) {
        engine::SceneObject& inner = Part(root, "InnerRing");
        inner.AddComponent<engine::MeshRenderer>(parts.inner, look.unlit ? parts.flat : parts.solid);
    }
    if (look.beads > 0) {
        engine::SceneObject& beads = Part(rim, "Beads");
        // The middle of the nominal width; the shape's bumps and notches are not taken into
        // account.
        const float radius = OPENING + look.width * 0.5f;
        for (int i = 0; i < look.beads; ++i) {
            engine::SceneObject& bead = Part(beads, "Bead");
            const float angle = TAU * static_cast<float>(i) / static_cast<float>(look.beads);
            // 0.4 is half of the 0.8 that sizes the bead's cylinder in CreateTemplate, so the two
            // factors belong together.
            bead.GetTransform().SetLocalPosition(Polar(radius, angle, RimTop(look) + BEAD_RADIUS * 0.4f));
            bead.AddComponent<engine::MeshRenderer>(parts.bead, parts.solid);
        }
    }
    if (look.animation == Animation::ORBIT) {
        // An empty pivot at the hole's centre: turning it carries the dots round without moving
        // each one.
        engine::SceneObject& orbit = Part(root, "Orbit");
        auto* spin = orbit.AddComponent<SkinAnimator>();
        spin->animation = Animation::ORBIT;
        spin->speed = look.speed;
        // Leaves a gap between rim and dots: for "orbit" the dots' centres run 0.12 + 0.242 =
        // 0.362 outside the opening.
        const float radius = OPENING + look.width + ORBIT_DOT_RADIUS * 2.2f;
        for (int i = 0; i < ORBIT_DOTS; ++i) {
            engine::SceneObject& dot = Part(orbit, "Dot");
            const float angle = TAU * static_cast<float>(i) / ORBIT_DOTS;
            dot.GetTransform().SetLocalPosition(Polar(radius, angle, ORBIT_DOT_RADIUS * 0.6f));
            dot.AddComponent<engine::MeshRenderer>(parts.dot, parts.flat);
        }
    }
}

// Splits 0xRRGGBB into channels of 0..1 and makes the colour opaque: 0xff8f00 becomes about (1,
// 0.56, 0).
Color Rgb(int hex) {
    return Color(static_cast<float>((hex >> 16) & 0xff) / 255.0f, static_cast<float>((hex >> 8) & 0xff) / 255.0f,
                 static_cast<float>(hex & 0xff) / 255.0f, 1.0f);
}

SkinLook Look(std::string name, Shape shape, int lobes, float width, float height, Pattern pattern, int color,
              int color2 = 0xffffff, int stripes = 0) {
    SkinLook look;
    look.name = std::move(name);
    look.shape = shape;
    look.lobes = lobes;
    look.width = width;
    look.height = height;
    look.pattern = pattern;
    look.color = Rgb(color);
    look.color2 = Rgb(color2);
    look.stripes = stripes;
    return look;
}

// Like Glow, Animate and Beads, changes the look it is given and returns the same reference, so
// the calls can be nested around add() and edit the entry inside the list.
SkinLook& Inner(SkinLook& look, float width, int color) {
    look.innerWidth = width;
    look.innerColor = Rgb(color);
    return look;
}

SkinLook& Glow(SkinLook& look, float width, int color) {
    look.glowWidth = width;
    look.glowColor = Rgb(color);
    return look;
}

SkinLook& Animate(SkinLook& look, Animation animation, float speed) {
    look.animation = animation;
    look.speed = speed;
    return look;
}

SkinLook& Beads(SkinLook& look, int count, int color) {
    look.beads = count;
    look.beadColor = Rgb(color);
    return look;
}

std::vector<SkinLook> MakeLooks() {
    // "classic" has to remain the first entry: SkinFactory and SkinsConfig::BuiltIn take the front
    // of the list as the default look.
    std::vector<SkinLook> looks;
    // The returned reference points into the vector, and the next add may move the elements.
    // Finish all changes to a look before adding another; the braces around "neon" and "galaxy"
    // keep their references that short-lived.
    auto add = [&](SkinLook look) -> SkinLook& { return looks.emplace_back(std::move(look)); };
    // The hole's look before skins: a thin dark ring at the opening's edge.
    add(Look("classic", Shape::ROUND, 0, 0.08f, 0.0f, Pattern::SOLID, 0x292b3d));
    add(Look("ocean", Shape::ROUND, 0, 0.32f, 0.12f, Pattern::GRADIENT, 0x0b3d91, 0x4fc3f7));
    // Read from the inside out: the star is added, given a glow 0.9 wide, then set to pulse 1.2
    // times per second.
    Animate(Glow(add(Look("lava", Shape::STAR, 10, 0.16f, 0.06f, Pattern::GRADIENT, 0xff3d00, 0xffca28)), 0.9f, 0xff6d00),
            Animation::PULSE, 1.2f);
    Inner(add(Look("mint", Shape::SCALLOP, 12, 0.26f, 0.08f, Pattern::SOLID, 0x3ddc97)), 0.08f, 0xffffff);
    add(Look("candy", Shape::ROUND, 0, 0.3f, 0.14f, Pattern::STRIPES, 0xff4f9a, 0xffffff, 12));
    Animate(add(Look("gear", Shape::GEAR, 14, 0.2f, 0.16f, Pattern::SOLID, 0x8f9bb3)), Animation::SPIN, 45.0f);
    {
        SkinLook& neon = add(Look("neon", Shape::ROUND, 0, 0.1f, 0.0f, Pattern::SOLID, 0x00e5ff));
        // Applies to the rim and the inner ring alike, as Build picks the flat material for both.
        neon.unlit = true;
        Glow(Inner(neon, 0.07f, 0xff2bd6), 0.7f, 0x00e5ff);
    }
    Inner(add(Look("sunflower", Shape::PETALS, 12, 0.3f, 0.05f, Pattern::GRADIENT, 0xffb300, 0xffee58)), 0.1f, 0x6d4c41);
    Inner(add(Look("royal", Shape::POLYGON, 8, 0.22f, 0.1f, Pattern::SOLID, 0x6a1b9a)), 0.08f, 0xffd54f);
    add(Look("honey", Shape::POLYGON, 6, 0.28f, 0.12f, Pattern::GRADIENT, 0xff8f00, 0xffe082));
    add(Look("rainbow", Shape::ROUND, 0, 0.26f, 0.08f, Pattern::RAINBOW, 0xffffff));
    Animate(add(Look("saw", Shape::STAR, 24, 0.12f, 0.05f, Pattern::GRADIENT, 0x90a4ae, 0xeceff1)), Animation::SPIN, 140.0f);
    Animate(Glow(add(Look("ember", Shape::WAVE, 9, 0.22f, 0.06f, Pattern::STRIPES, 0xd50000, 0xff9100, 9)), 0.6f, 0xff3d00),
            Animation::PULSE, 2.0f);
    Glow(add(Look("frost", Shape::STAR, 6, 0.18f, 0.08f, Pattern::GRADIENT, 0xe3f2fd, 0x4fc3f7)), 0.7f, 0x81d4fa);
    Beads(add(Look("pearls", Shape::ROUND, 0, 0.24f, 0.06f, Pattern::SOLID, 0x263238)), 16, 0xfff8e1);
    Animate(add(Look("orbit", Shape::ROUND, 0, 0.12f, 0.04f, Pattern::SOLID, 0x1a237e)), Animation::ORBIT, 90.0f);
    add(Look("meadow", Shape::GEAR, 30, 0.16f, 0.06f, Pattern::GRADIENT, 0x1b5e20, 0x76ff03));
    add(Look("checker", Shape::ROUND, 0, 0.3f, 0.08f, Pattern::CHECKER, 0x212121, 0xfafafa, 12));
    Inner(add(Look("coral", Shape::SCALLOP, 8, 0.3f, 0.08f, Pattern::GRADIENT, 0xff7043, 0xffab91)), 0.1f, 0x00897b);
    {
        SkinLook& galaxy = add(Look("galaxy", Shape::ROUND, 0, 0.26f, 0.05f, Pattern::GRADIENT, 0x12005e, 0x7c4dff));
        // A negative speed turns the dots the other way. They take the glow's colour here, since
        // the look has one.
        Animate(Glow(galaxy, 0.8f, 0xd500f9), Animation::ORBIT, -70.0f);
    }
    Animate(Glow(add(Look("toxic", Shape::PETALS, 7, 0.24f, 0.05f, Pattern::SOLID, 0x76ff03)), 0.8f, 0x64dd17),
            Animation::PULSE, 1.6f);
    add(Look("bronze", Shape::GEAR, 8, 0.24f, 0.18f, Pattern::GRADIENT, 0x8d5524, 0xd7a86e));
    Glow(Inner(add(Look("ruby", Shape::POLYGON, 10, 0.2f, 0.1f, Pattern::SOLID, 0xc2185b)), 0.07f, 0xffffff), 0.6f,
         0xff1744);
    Beads(add(Look("sky", Shape::WAVE, 6, 0.22f, 0.04f, Pattern::GRADIENT, 0x29b6f6, 0xb3e5fc)), 10, 0xffffff);
    add(Look("tiger", Shape::ROUND, 0, 0.28f, 0.1f, Pattern::STRIPES, 0xff8f00, 0x212121, 16));
    Inner(add(Look("crown", Shape::STAR, 5, 0.2f, 0.1f, Pattern::GRADIENT, 0xffa000, 0xffecb3)), 0.09f, 0x4a148c);
    Animate(Glow(Inner(add(Look("void", Shape::ROUND, 0, 0.34f, 0.1f, Pattern::SOLID, 0x0d0d12)), 0.05f, 0xb388ff), 1.0f,
                 0x7c4dff),
            Animation::PULSE, 0.8f);
    // Listed like any other look so that Find accepts its name, which skins without a "look" in
    // the configuration rely on.
    SkinLook none;
    none.name = SkinLooks::NONE;
    looks.push_back(none);
    return looks;
}

}  // namespace

void SkinAnimator::Update() {
    const float delta = GetWorld().GetTime().unscaledDeltaTime;
    engine::Transform& transform = GetTransform();
    switch (animation) {
        case Animation::NONE: break;
        case Animation::SPIN:
        case Animation::ORBIT:
            // Wrapping keeps the angle small, so small steps do not get lost in a large float
            // after a long run. A negative speed keeps the phase between -360 and 0, which is the
            // same rotation.
            phase = std::fmod(phase + speed * delta, 360.0f);
            // Replaces the whole local rotation, so an animated object cannot keep a tilt of its
            // own.
            transform.SetLocalEulerAngles({0.0f, phase, 0.0f});
            break;
        case Animation::PULSE: {
            phase = std::fmod(phase + speed * delta, 1.0f);
            const float wave = 0.5f - 0.5f * std::cos(phase * TAU);  // 0 → 1 → 0
            // Grows sideways only. A quarter into the cycle the wave is 0.5, giving a scale of
            // 1.06 and an alpha of 0.675; halfway it peaks at 1.12 and 1.
            transform.SetLocalScale(Vec3(1.0f + PULSE_SCALE * wave, 1.0f, 1.0f + PULSE_SCALE * wave));
            // `brightness` darkens the colour but leaves the alpha to the pulse. The tint is
            // written again on each update, so a colour set on this renderer from elsewhere does
            // not last; change `brightness` instead.
            if (auto* renderer = GetSceneObject().GetComponent<engine::MeshRenderer>())
                renderer->SetColor(Color(brightness, brightness, brightness, PULSE_LOW_ALPHA + (1.0f - PULSE_LOW_ALPHA) * wave));
            break;
        }
    }
}

const std::vector<SkinLook>& SkinLooks::All() {
    // Built on the first call and unchanged afterwards, so references and the pointers returned by
    // Find stay valid until the program shuts down.
    static const std::vector<SkinLook> looks = MakeLooks();
    return looks;
}

// The match is exact, including case; an unknown name gives null, which SkinsConfig::Problems
// reports.
const SkinLook* SkinLooks::Find(std::string_view name) {
    for (const SkinLook& look : All())
        if (look.name == name) return &look;
    return nullptr;
}

const engine::Template& SkinLooks::CreateTemplate(engine::World& world, const SkinLook& look) {
    auto parts = std::make_shared<LookParts>();
    // Copied, so the template does not depend on the caller's look staying alive.
    parts->look = look;
    // For "none" all meshes and materials stay null; Build returns before it would use them.
    if (look.name != NONE) {
        parts->rim = RimMesh(look);
        if (look.innerWidth > 0.0f)
            parts->inner = BandMesh("SkinInnerRing", OPENING - look.innerWidth, OPENING, RimTop(look) * 0.5f + 0.003f,
                                    look.innerColor, look.innerColor);
        if (look.glowWidth > 0.0f) {
            Color inner = look.glowColor, outer = look.glowColor;
            // Alpha fades from 0.75 at the opening to nothing at the outer edge, so the glow has
            // no visible border. Its width counts from the nominal rim: "lava" ends 0.16 + 0.9 =
            // 1.06 past the opening, well beyond its longest points.
            inner.a = 0.75f;
            outer.a = 0.0f;
            parts->glow = BandMesh("SkinGlow", OPENING, OPENING + look.width + look.glowWidth, 0.0f, inner, outer);
        }
        if (look.beads > 0) {
            auto bead = Mesh::Cylinder(BEAD_RADIUS, BEAD_RADIUS * 0.8f, 14);
            bead->SetColors(look.beadColor);
            parts->bead = bead;
        }
        if (look.animation == Animation::ORBIT) {
            auto dot = Mesh::Cylinder(ORBIT_DOT_RADIUS, ORBIT_DOT_RADIUS * 1.2f, 16);
            // White dots when the look has no glow to match.
            dot->SetColors(look.glowWidth > 0.0f ? look.glowColor : Color(1.0f));
            parts->dot = dot;
        }
        parts->solid = MakeMaterial("Skin " + look.name, true, false);
        parts->flat = MakeMaterial("Skin " + look.name + " (flat)", false, false);
        parts->blended = MakeMaterial("Skin " + look.name + " (glow)", false, true);
    }
    // The callback holds the shared parts, which keeps them alive for as long as the template can
    // still be built from. Instances therefore reuse the same meshes and materials instead of
    // generating them again.
    return world.CreateTemplate("Skin " + look.name,
                                [parts](engine::SceneObject& root) { Build(root, *parts); });
}

}  // namespace blockfall
