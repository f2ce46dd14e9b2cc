/*
 * Waits for a win from Awake until OnDestroy, then has the particle system on its own object emit
 * pieces at both bottom corners and overwrites their motion and look with random values. The
 * system keeps the pieces and is held by a handle; without it a burst does nothing.
 */
#include "src/ui/effects/ConfettiBurst.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UiParticleSystem.h"
#include "engine/ui/UiSystem.h"
#include "src/core/EventManager.h"
#include "src/core/Events.h"

namespace blockfall {
namespace {

constexpr std::array<engine::Color, 6> PAPER_COLOURS = {
    engine::Color(0.98f, 0.33f, 0.40f, 1.0f), engine::Color(1.0f, 0.78f, 0.20f, 1.0f),
    engine::Color(0.25f, 0.70f, 1.0f, 1.0f),  engine::Color(0.45f, 0.85f, 0.40f, 1.0f),
    engine::Color(0.72f, 0.45f, 0.98f, 1.0f), engine::Color(1.0f, 0.55f, 0.25f, 1.0f),
};

}  // namespace

void ConfettiBurst::Awake() {
    particles = GetComponent<engine::UiParticleSystem>();
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Progression::Win>(this, [this] { Burst(); });
}

void ConfettiBurst::OnDestroy() {
    if (EventManager* events = EventManager::instance) events->RemoveListeners(this);
}

void ConfettiBurst::Burst() {
    engine::UiParticleSystem* system = particles.Get();
    if (!system) return;
    const engine::Vec2 screen = GetWorld().GetExtension<engine::UiSystem>().GetScreenSize();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float side : {-1.0f, 1.0f}) {
        // From just outside a bottom corner, up and towards the middle.
        const engine::Vec2 corner(side < 0.0f ? 0.0f : screen.x, screen.y * 0.08f);
        // Read before Emit so that the loop touches only the new pieces, and those already in
        // flight keep their course.
        const size_t first = system->Particles().size();
        system->Emit(corner, PIECES_PER_SIDE);
        auto& all = system->Particles();
        for (size_t i = first; i < all.size(); ++i) {
            engine::UiParticle& piece = all[i];
            const float angle = glm::radians(ANGLE_MIN + (ANGLE_MAX - ANGLE_MIN) * unit(random));
            const float speed = SPEED_MIN + (SPEED_MAX - SPEED_MIN) * unit(random);
            // The minus sign turns each side inwards: the left corner has side -1 and gets a
            // positive x. At 60 degrees and speed 2000 that is about (1000, 1732).
            piece.velocity = engine::Vec2(-side * std::cos(angle), std::sin(angle)) * speed;
            piece.rotation = 360.0f * unit(random);
            piece.size = system->startSize * (0.6f + 0.8f * unit(random));
            // A draw of 0.5 gives 0.5 x 6 = 3, the fourth colour. The modulo keeps a draw that
            // rounds up to 1.0 inside the array.
            piece.color =
                PAPER_COLOURS[static_cast<size_t>(unit(random) * PAPER_COLOURS.size()) % PAPER_COLOURS.size()];
            piece.lifetime = piece.remaining = system->lifetime * (0.7f + 0.3f * unit(random));
        }
    }
}

}  // namespace blockfall
