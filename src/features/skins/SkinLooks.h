#pragma once
// The looks of the hole's skins, generated in code: a rim around the opening whose outer edge
// follows a shape (round, scalloped, star, gear, polygon, wave, petals), coloured solid, in
// stripes, as a gradient or a rainbow, with an optional thin inner ring, a soft glow on the ground,
// beads around it, and an animation (spinning teeth, a pulsing glow, orbiting dots). Each look is
// an object template; the skins configuration names the look of each skin.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Template;
class World;
}  // namespace engine

namespace blockfall {

struct SkinLook {
    enum class Shape { ROUND, SCALLOP, STAR, GEAR, POLYGON, WAVE, PETALS };
    enum class Pattern { SOLID, STRIPES, GRADIENT, RAINBOW, CHECKER };
    enum class Animation { NONE, SPIN, PULSE, ORBIT };

    std::string name;
    Shape shape = Shape::ROUND;
    int lobes = 0;             // points, teeth, sides or bumps of the shape
    float width = 0.08f;       // local units of the rim beyond the opening (before the shape)
    float height = 0.0f;       // local units the rim stands above the ground
    Pattern pattern = Pattern::SOLID;
    engine::Color color{0.16f, 0.17f, 0.24f, 1.0f};
    engine::Color color2{1.0f};  // second colour of stripes, gradients and checkers
    int stripes = 0;             // stripe pairs around the rim
    bool unlit = false;          // a flat, glowing colour
    float innerWidth = 0.0f;     // a thin ring just inside the opening's edge
    engine::Color innerColor{1.0f};
    float glowWidth = 0.0f;      // a soft band on the ground around the rim
    engine::Color glowColor{1.0f};
    int beads = 0;               // round studs on the rim
    engine::Color beadColor{1.0f};
    Animation animation = Animation::NONE;
    float speed = 0.0f;          // degrees per second of SPIN and ORBIT; cycles per second of PULSE
};

// Turns, pulses or orbits its object on unscaled time, so the menu's previews move as the hole does.
class SkinAnimator : public engine::Component {
public:
    SkinLook::Animation animation = SkinLook::Animation::NONE;
    float speed = 0.0f;
    float brightness = 1.0f;  // of a pulse's tint (a menu darkens a locked skin)

protected:
    void Update() override;

private:
    float phase = 0.0f;
};

class SkinLooks {
public:
    static constexpr const char* NONE = "none";  // the look of no visual

    // Every built-in look, in catalogue order; the first is the hole's default look.
    static const std::vector<SkinLook>& All();
    static const SkinLook* Find(std::string_view name);
    // A new template of the look (the look "none" builds an empty object). Its instance's local
    // position lifts it just clear of the ground.
    static const engine::Template& CreateTemplate(engine::World& world, const SkinLook& look);
};

}  // namespace blockfall
