#pragma once
// What a world holds for drawing: its enabled cameras, renderers, lights, grounds and openings
// (components add themselves while enabled) and the lighting settings. It exists headless too, so
// cameras answer conversions and the game sets lighting without a window.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class Camera;
class MeshRenderer;
class ParticleSystem;
class Light;
class Ground;
class GroundOpening;

struct RenderSettings {
    Color ambientSkyColor{0.55f, 0.58f, 0.64f, 1.0f};     // ambient light on faces turned up
    Color ambientGroundColor{0.38f, 0.36f, 0.40f, 1.0f};  // ambient light on faces turned down
    // The light used when the world has no Light component.
    Vec3 defaultLightDirection{0.35f, -0.85f, 0.45f};
    Color defaultLightColor{1.0f, 0.97f, 0.92f, 1.0f};
    float defaultLightIntensity = 0.5f;
    // Surfaces darken towards the ground over this height (world units), to this fraction at it.
    float contactShadeHeight = 0.5f;
    float contactShadeStrength = 0.25f;
    // The directional light's shadow on the ground and the blocks.
    bool shadows = true;
    float shadowStrength = 0.6f;  // fraction of the direct light a shadow takes away
};

class RenderWorld final : public WorldExtension {
public:
    explicit RenderWorld(World& world) : world(world) {}

    RenderSettings& Settings() { return settings; }
    const RenderSettings& Settings() const { return settings; }

    // Enabled cameras in increasing depth (equal depths in the order they were enabled).
    const std::vector<Camera*>& Cameras() const;
    const std::vector<MeshRenderer*>& MeshRenderers() const { return meshRenderers; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particleSystems; }
    const std::vector<Light*>& Lights() const { return lights; }
    const std::vector<Ground*>& Grounds() const { return grounds; }
    const std::vector<GroundOpening*>& Openings() const { return openings; }
    World& GetWorld() const { return world; }

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(MeshRenderer& renderer);
    void Remove(MeshRenderer& renderer);
    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(Ground& ground);
    void Remove(Ground& ground);
    void Add(GroundOpening& opening);
    void Remove(GroundOpening& opening);

private:
    World& world;
    RenderSettings settings;
    mutable std::vector<Camera*> cameras;      // sorted by depth when read
    std::vector<MeshRenderer*> meshRenderers;  // unordered: removal swaps the last one in
    std::vector<ParticleSystem*> particleSystems;
    std::vector<Light*> lights;
    std::vector<Ground*> grounds;
    std::vector<GroundOpening*> openings;
};

}  // namespace engine
