#pragma once
// The flying gems and keys over the HUD: pooled gem particle systems, each pulled to the gem
// counter by its own force field, and one key particle flying to the slot it fills. Arrivals are
// announced as Events.UI.GemParticleAbsorbed and Events.ChestRoom.KeyCountChanged.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class InventoryEffectsManager : public UiElement {
public:
    static constexpr int GEM_PARTICLE_SYSTEMS_POOL_SIZE = 3;
    static constexpr float GEM_EMIT_INTERVAL = 0.03f;        // seconds of real time between bursts
    static constexpr int GEM_PARTICLES_PER_EMIT = 2;
    static constexpr float FORCE_FIELD_DELAY = 0.5f;         // seconds before the pair may be recycled...
    static constexpr float GEM_EFFECT_MIN_DURATION = 2.0f;   // ...plus this, then until no particle lives
    static constexpr float ABSORB_DISTANCE = 1.0f;           // UI units around the force field
    static constexpr int MAX_PARTICLES_CHECKED_PER_FRAME = 300;

    static inline InventoryEffectsManager* instance = nullptr;

    // Scene data: templates of one gem particle system and of its force field. The first children
    // of "GemParticleSystems" and "GemForceFields" are instances of them; more are made as needed.
    const engine::Template* gemParticleSystemTemplate = nullptr;
    const engine::Template* gemParticleSystemForceFieldTemplate = nullptr;

    ~InventoryEffectsManager() override;

    // Flies `particleCount` gems from a point of UI space (screen pixels) to the gem counter.
    void AddGems(engine::Vec3 position, int particleCount);
    // Flies one key from a point of the level to the key slot it fills.
    void AddKey(engine::Vec3 worldPosition);
    // Removes every flying gem and key at once.
    void Clear();

    // Gem particle systems made so far, and how many of them are free.
    int GetGemParticleSystemCount() const { return static_cast<int>(gemEffects.size()); }
    int GetAvailableGemEffectCount() const;
    engine::UiParticleSystem* GetGemParticleSystem(int index) const;
    engine::UiParticleSystem* GetKeyParticleSystem() const { return keyEffect.Get(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    struct GemEffect {
        engine::Handle<engine::UiParticleSystem> particles;
        engine::Handle<engine::UiForceField> forceField;
        bool available = false;
        int remainingToEmit = 0;
        engine::Vec2 emitPosition{0.0f};
        double nextEmitTime = 0.0;
        double recycleAfter = 0.0;  // real time from which the pair returns once empty
    };

    void SetUp();
    GemEffect* TakeGemEffect();
    bool MakeGemEffect();
    void Bind(engine::SceneObject& particleObject, engine::SceneObject& fieldObject);
    void UpdateGemEffect(GemEffect& effect, double now);
    void AbsorbGems(GemEffect& effect);
    void AbsorbKeys();
    engine::SceneObject* KeySlot(int slotIndex) const;
    engine::Vec2 GemCounterPosition() const;
    double Now() const;

    bool setUp = false;
    engine::Handle<engine::SceneObject> gemParticleSystemsParent;
    engine::Handle<engine::SceneObject> gemForceFieldsParent;
    std::vector<GemEffect> gemEffects;
    engine::Handle<engine::UiParticleSystem> keyEffect;
    engine::Handle<engine::UiForceField> keyForceField;
};

}  // namespace blockfall
