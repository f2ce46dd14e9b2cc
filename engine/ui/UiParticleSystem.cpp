/*
 * Simulates and draws short-lived sprites in the system's local units. Emit turns a screen point
 * into local space and adds particles there, Update moves them and drops the expired ones, and
 * Populate writes one quad for each that is left. All three share the particle list. Screen
 * positions go through the same local-to-screen matrix both ways, so particles follow the system
 * when it moves.
 */
#include "engine/ui/UiParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
constexpr float TWO_PI = 6.28318530718f;

// Local-to-screen of the system: its rectangle's, or the Transform's (screen pixels) without one.
Mat4 LocalToScreen(const Component& system) {
    if (const RectTransform* rect = system.GetComponent<RectTransform>()) return rect->GetLocalToScreen();
    return system.GetTransform().LocalToWorldMatrix();
}
}  // namespace

void UiParticleSystem::Emit(Vec2 screenPosition, int count) {
    const Vec2 local(glm::inverse(LocalToScreen(*this)) * Vec4(screenPosition, 0.0f, 1.0f));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Once maxParticles are alive the rest of the request is dropped, not queued.
    for (int i = 0; i < count && particles.size() < maxParticles; ++i) {
        UiParticle particle;
        const float angle = unit(random) * TWO_PI;
        const float speed = startSpeedMin + (startSpeedMax - startSpeedMin) * unit(random);
        particle.position = local;
        particle.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
        // The floor keeps the division by lifetime in Populate finite when lifetime is set to
        // zero.
        particle.lifetime = particle.remaining = std::max(lifetime, 1e-3f);
        particle.size = startSize;
        particle.color = color;
        particles.push_back(particle);
    }
}

Vec2 UiParticleSystem::ParticleScreenPosition(const UiParticle& particle) const {
    return Vec2(LocalToScreen(*this) * Vec4(particle.position, 0.0f, 1.0f));
}

void UiParticleSystem::Update() {
    if (particles.empty()) return;
    const Time& time = GetWorld().GetTime();
    const float dt = useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    // Fields report screen pixels, so their positions are brought into local units once per update
    // rather than once per particle.
    const Mat4 toLocal = glm::inverse(LocalToScreen(*this));
    struct Pull {
        Vec2 position;
        float strength, radius;
    };
    std::vector<Pull> pulls;
    for (const Handle<UiForceField>& handle : forceFields)
        if (const UiForceField* field = handle.Get(); field && field->IsActiveAndEnabled())
            pulls.push_back({Vec2(toLocal * Vec4(Vec3(field->GetTransform().GetPosition()), 1.0f)), field->strength,
                             field->radius});
    // Exponential decay makes drag independent of the frame rate: with drag 2, one step of 0.5 s
    // keeps e^-1, about 0.37, and so do two steps of 0.25 s.
    const float keep = std::exp(-drag * dt);
    for (UiParticle& particle : particles) {
        particle.remaining -= dt;
        particle.velocity *= keep;
        particle.velocity += gravity * dt;
        for (const Pull& pull : pulls) {
            const Vec2 toward = pull.position - particle.position;
            const float distance = glm::length(toward);
            // Very near the field the direction is undefined and the division below would blow up,
            // so the pull is skipped.
            if (distance < 1e-3f || (pull.radius > 0.0f && distance > pull.radius)) continue;
            // The pull is equally strong at any distance within reach, since the direction is
            // normalised first.
            particle.velocity += toward / distance * pull.strength * dt;
        }
        particle.position += particle.velocity * dt;
    }
    std::erase_if(particles, [](const UiParticle& particle) { return particle.remaining <= 0.0f; });
}

void UiParticleSystem::Populate(UiMeshBuilder& out, const Rect& /*rect*/, float /*pixelScale*/) {
    const std::shared_ptr<Sprite>& active = sprite ? sprite : Sprite::Circle();
    out.SetTexture(active->texture ? active->texture : Sprite::BuiltinAtlas());
    const Rect uv = active->UvRect();
    for (const UiParticle& particle : particles) {
        const float life = std::clamp(particle.remaining / particle.lifetime, 0.0f, 1.0f);
        // With shrinking on, size 24 and half the life left, the half extent is 0.5 * 24 * 0.5 =
        // 6.
        const float half = 0.5f * particle.size * (shrinkOverLifetime ? life : 1.0f);
        out.Quad({particle.position - Vec2(half), particle.position + Vec2(half)}, uv, particle.color);
    }
}

}  // namespace engine
