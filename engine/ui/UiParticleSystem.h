#pragma once
// Particles drawn by a canvas in its drawing order (flying gems and keys): emitted at points of UI
// space (screen pixels, as Transform world positions under a canvas are), moved in the system's
// local units, pulled towards movable force fields, and drawn as sprites in one batch.
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

// A point that attracts the particles of the systems bound to it; move it by its Transform (or
// RectTransform) like any UI element.
class UiForceField final : public Component {
public:
    float strength = 4000.0f;  // canvas units per second², towards the field
    float radius = 0.0f;       // 0: reaches everywhere; else no pull beyond this distance
};

struct UiParticle {
    Vec2 position{0.0f};  // the system's local units
    Vec2 velocity{0.0f};
    float lifetime = 1.0f;
    float remaining = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;  // degrees
    Color color{1.0f};
};

class UiParticleSystem final : public Graphic {
public:
    UiParticleSystem() { raycastTarget = false; }

    std::shared_ptr<Sprite> sprite;  // null: the built-in circle
    float startSize = 24.0f;         // canvas units
    float startSpeedMin = 200.0f;    // canvas units per second, in a random direction
    float startSpeedMax = 500.0f;
    float lifetime = 2.0f;        // seconds
    Vec2 gravity{0.0f};           // canvas units per second²
    float drag = 2.0f;            // 1/s: velocity lost per second, before the fields pull
    bool useUnscaledTime = true;  // menus and rewards fly on real time
    bool shrinkOverLifetime = false;
    size_t maxParticles = 500;
    std::vector<Handle<UiForceField>> forceFields;

    // Emits `count` particles at a point of UI space (screen pixels).
    void Emit(Vec2 screenPosition, int count);
    std::vector<UiParticle>& Particles() { return particles; }
    size_t AliveCount() const { return particles.size(); }
    // Screen position of a particle (as of the last layout).
    Vec2 ParticleScreenPosition(const UiParticle& particle) const;
    void Clear() { particles.clear(); }
    void SetSeed(unsigned seed) { random.seed(seed); }

    void Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) override;

protected:
    void Update() override;

private:
    std::vector<UiParticle> particles;
    std::mt19937 random{12345u};
};

}  // namespace engine
