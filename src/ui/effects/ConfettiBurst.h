#pragma once
// The confetti of a win: two bursts of coloured paper from the bottom corners of the screen, shot
// up and inwards, falling back under gravity. It fires on Events.Progression.Win, with the
// confetti sound, through the UI particle system on its object.
#include <array>
#include <random>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class UiParticleSystem;
}

namespace blockfall {

class ConfettiBurst final : public engine::Component {
public:
    static constexpr int PIECES_PER_SIDE = 70;
    static constexpr float SPEED_MIN = 1300.0f;  // canvas units per second
    static constexpr float SPEED_MAX = 2300.0f;
    static constexpr float ANGLE_MIN = 55.0f;  // degrees above the horizon, towards the middle
    static constexpr float ANGLE_MAX = 85.0f;
    static constexpr unsigned SEED = 2024u;  // the picture only: its own fixed seed

    // Shoots one burst from each bottom corner now.
    void Burst();
    engine::UiParticleSystem* Particles() const { return particles.Get(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Handle<engine::UiParticleSystem> particles;
    std::mt19937 random{SEED};
};

}  // namespace blockfall
