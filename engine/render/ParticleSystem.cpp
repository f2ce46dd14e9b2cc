/*
 * Spawns, moves and ages particles, and reports the size, colour and bounds they have at the
 * moment. Update passes the frame's time to Simulate, which first emits what is due, then advances
 * the particles and finally removes the expired ones. Particles live in world space: the object's
 * transform matters only when they are spawned, so moving it later leaves them behind.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

// The state must not be zero, as the shifts would then return 0 for ever. Results lie from 0 up to
// but not including 1.
float ParticleSystem::Random01() {
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return static_cast<float>(randomState & 0xFFFFFF) / static_cast<float>(0x1000000);
}

Vec3 ParticleSystem::RandomUnitVector() {
    // Equal steps of z cut equal areas from a sphere, so a uniform z with a uniform angle favours
    // no direction.
    const float z = Random01() * 2.0f - 1.0f;
    const float angle = Random01() * 6.28318530718f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vec3(r * std::cos(angle), r * std::sin(angle), z);
}

void ParticleSystem::Emit(int count) {
    // Particles beyond the limit are dropped, not postponed: with 90 of 100 alive, a request for
    // 20 adds 10.
    const int room = std::max(0, maxParticles - AliveCount());
    count = std::min(count, room);
    if (count <= 0) return;
    const Transform& transform = GetTransform();
    const Vec3 origin = transform.GetPosition();
    const Quat rotation = transform.GetRotation();
    const float cosCone = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
    // The lower end of the random factors for speed, size and lifetime: a randomness of 0.3 gives
    // factors from 0.7 to 1, and 0 gives exactly 1.
    const float low = 1.0f - std::clamp(randomness, 0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        Particle particle;
        // A direction uniformly spread over the cap of the cone around local up.
        const float cosTheta = 1.0f - Random01() * (1.0f - cosCone);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = Random01() * 6.28318530718f;
        const Vec3 direction = rotation * Vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        // The square root spreads the spawn points evenly over the disc; without it they would
        // crowd at the centre.
        const float spawnDistance = shapeRadius * std::sqrt(Random01());
        const float spawnAngle = Random01() * 6.28318530718f;
        particle.position =
            origin + rotation * Vec3(std::cos(spawnAngle) * spawnDistance, 0.0f, std::sin(spawnAngle) * spawnDistance);
        particle.velocity = direction * (startSpeed * (low + (1.0f - low) * Random01()));
        particle.color = startColor;
        particle.size = startSize * (low + (1.0f - low) * Random01());
        // The minimum keeps the divisions by startLifetime in CurrentSize and CurrentColor valid.
        particle.startLifetime = std::max(startLifetime * (low + (1.0f - low) * Random01()), 1e-3f);
        particle.remainingLifetime = particle.startLifetime;
        particle.rotationAxis = RandomUnitVector();
        particle.rotation = Random01() * 360.0f;
        particle.rotationSpeed = (Random01() * 2.0f - 1.0f) * maxRotationSpeed;
        particles.push_back(particle);
    }
}

int ParticleSystem::AliveCount() const {
    return static_cast<int>(std::count_if(particles.begin(), particles.end(),
                                          [](const Particle& p) { return p.remainingLifetime > 0.0f; }));
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds > 0.0f && emitting && emissionRate > 0.0f) {
        // Carries fractions over between steps: 10 per second at 0.016 s adds 0.16 a step, so the
        // seventh step reaches 1.12, emits one and keeps 0.12.
        emissionDebt += emissionRate * seconds;
        const int due = static_cast<int>(emissionDebt);
        emissionDebt -= static_cast<float>(due);
        Emit(due);
    }
    const Vec3 gravity(0.0f, -GRAVITY * gravityModifier, 0.0f);
    for (Particle& particle : particles) {
        particle.remainingLifetime -= seconds;
        // Velocity changes before position, so the move already uses the new speed.
        particle.velocity += gravity * seconds;
        particle.position += particle.velocity * seconds;
        particle.rotation += particle.rotationSpeed * seconds;
    }
    std::erase_if(particles, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });
}

void ParticleSystem::Update() {
    const Time& time = GetWorld().GetTime();
    Simulate(useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime);
}

float ParticleSystem::CurrentSize(const Particle& particle) const {
    if (!shrinkOverLifetime) return particle.size;
    return particle.size * std::clamp(particle.remainingLifetime / particle.startLifetime, 0.0f, 1.0f);
}

Color ParticleSystem::CurrentColor(const Particle& particle) const {
    Color color = particle.color;
    if (fadeOverLifetime) color.a *= std::clamp(particle.remainingLifetime / particle.startLifetime, 0.0f, 1.0f);
    return color;
}

Bounds ParticleSystem::GetBounds() const {
    if (particles.empty()) return Bounds{GetTransform().GetPosition(), Vec3(0.0f)};
    Bounds box{particles.front().position, Vec3(0.0f)};
    for (const Particle& particle : particles) {
        // Uses the current size, so the box tightens as particles shrink.
        const Vec3 half(CurrentSize(particle) * 0.5f);
        box.Encapsulate(Bounds{particle.position, half});
    }
    return box;
}

void ParticleSystem::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void ParticleSystem::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

}  // namespace engine
