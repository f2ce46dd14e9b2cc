#pragma once
// A particle system: small tumbling meshes emitted in bursts or at a rate from its object, falling
// with gravity and dying after their lifetime. All live particles of a system are one draw call.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

struct Particle {
    Vec3 position{0.0f};  // world space
    Vec3 velocity{0.0f};  // world units per second
    Color color{1.0f};
    float size = 1.0f;               // world units at birth
    float startLifetime = 1.0f;      // seconds
    float remainingLifetime = 1.0f;  // seconds; at or below 0 the particle is removed
    Vec3 rotationAxis{0.0f, 1.0f, 0.0f};
    float rotation = 0.0f;       // degrees
    float rotationSpeed = 0.0f;  // degrees per second
};

class ParticleSystem final : public Renderer {
public:
    static constexpr float GRAVITY = 9.81f;  // world units per second², times gravityModifier

    // Values each new particle starts with.
    Color startColor{1.0f};
    float startSize = 0.2f;      // world units
    float startSpeed = 5.0f;     // world units per second
    float startLifetime = 1.0f;  // seconds
    float randomness = 0.35f;    // 0..1: size, speed and lifetime vary down to (1 - randomness) times
    float coneAngle = 30.0f;     // degrees around the object's up axis the directions spread over
    float shapeRadius = 0.0f;    // particles start within this distance of the object
    float gravityModifier = 1.0f;
    float maxRotationSpeed = 360.0f;  // degrees per second
    // Emission and behaviour.
    float emissionRate = 0.0f;  // particles per second while emitting; 0 emits only on Emit
    int maxParticles = 1000;    // Emit beyond this many live particles is dropped
    bool shrinkOverLifetime = true;
    bool fadeOverLifetime = false;  // alpha falls to 0 at death (drawn blended)
    bool useUnscaledTime = false;
    std::shared_ptr<const Mesh> mesh;    // null: a cube
    std::shared_ptr<Material> material;  // null: a lit white material; particle colours tint it

    // Starts `count` particles now (capped by maxParticles).
    void Emit(int count);
    // Removes every particle at once.
    void Clear() { particles.clear(); }
    int AliveCount() const;
    // The live particles, for effects that steer or kill them (a remaining lifetime of 0 kills).
    std::vector<Particle>& Particles() { return particles; }
    const std::vector<Particle>& Particles() const { return particles; }
    // Advances every particle; the frame's Update calls it with the frame's delta.
    void Simulate(float seconds);
    void SetEmitting(bool value) { emitting = value; }
    bool IsEmitting() const { return emitting; }
    void SetSeed(uint32_t seed) { randomState = seed ? seed : 1u; }

    // Box around the live particles; an empty box at the object when there are none.
    Bounds GetBounds() const override;
    bool IsParticleRenderer() const override { return true; }
    // The scale a particle is drawn at now, and its colour (with the fade applied).
    float CurrentSize(const Particle& particle) const;
    Color CurrentColor(const Particle& particle) const;

protected:
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float Random01();
    Vec3 RandomUnitVector();

    std::vector<Particle> particles;
    bool emitting = true;
    float emissionDebt = 0.0f;  // fractional particles owed by the rate
    uint32_t randomState = 0x2545F491u;
};

}  // namespace engine
