/*
 * Flies gems and keys to their HUD counters and raises an event when one lands. AddGems reserves a
 * particle system with its force field and sets how many gems it owes; Update then moves the
 * fields onto the counter, emits what is due, removes the gems that have arrived and frees the
 * pair once it is empty. SetUp has to run first, since it finds the scene nodes and fills the
 * pool. Keys skip the pool: AddKey emits into one shared system, and AbsorbKeys watches it each
 * frame.
 */
#include "src/ui/hud/InventoryEffectsManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/core/EventManager.h"
#include "src/ui/hud/UiLookup.h"
#include "src/core/Singleton.h"
#include "src/features/chestroom/ChestRoomSource.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "InventoryEffectsManager";

// A particle has reached its counter when it is right on the field or has risen to its height
// (the counters sit at the top of the screen, so everything flies upwards into them).
bool HasArrived(engine::Vec2 particle, engine::Vec2 field) {
    const float reach = InventoryEffectsManager::ABSORB_DISTANCE;
    const bool onField = std::abs(particle.x - field.x) <= reach && std::abs(particle.y - field.y) <= reach;
    return onField || particle.y >= field.y - reach;
}

}  // namespace

InventoryEffectsManager::~InventoryEffectsManager() { Singleton::ClearInstance(this); }

// A double, because real time keeps growing: past 65536 s a float moves in steps of about 0.008 s,
// coarse beside the 0.03 s emit interval.
double InventoryEffectsManager::Now() const { return GetWorld().GetTime().realtimeSinceStartup; }

void InventoryEffectsManager::Awake() {
    Singleton::SetInstance(this);
    if (EventManager::instance) {
        EventManager::instance->AddListener<Events::Core::End>(this, std::function<void()>([this] { Clear(); }));
        EventManager::instance->AddListener<Events::UI::AddGemParticlesWorld>(
            this, [this](const Events::UI::AddGemParticlesWorld& added) { AddGems(added.position, added.particleCount); });
    }
    SetUp();
}

void InventoryEffectsManager::OnEnable() {
    // An overlay of flying particles: shown whenever it is active, and never in the way of a touch.
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>()) {
        group->alpha = 1.0f;
        group->blocksRaycasts = false;
        group->interactable = false;
    }
}

void InventoryEffectsManager::SetUp() {
    if (setUp) return;
    // Set before the lookups, so a scene without the template children logs its error once and is
    // not searched again. The pool then stays empty unless MakeGemEffect can fill it later.
    setUp = true;
    const engine::SceneObject& root = GetSceneObject();
    gemParticleSystemsParent = UiLookup::FindObject(root, "GemParticleSystems");
    gemForceFieldsParent = UiLookup::FindObject(root, "GemForceFields");
    if (engine::SceneObject* key = UiLookup::FindObject(root, "KeyParticles")) keyEffect = key->GetComponent<engine::UiParticleSystem>();
    if (engine::SceneObject* field = UiLookup::FindObject(root, "KeyForceField")) keyForceField = field->GetComponent<engine::UiForceField>();
    if (engine::UiParticleSystem* key = keyEffect.Get(); key && keyForceField.IsValid())
        key->forceFields = {keyForceField.Get()};

    engine::SceneObject* systems = gemParticleSystemsParent.Get();
    engine::SceneObject* fields = gemForceFieldsParent.Get();
    if (!systems || !fields || systems->GetChildCount() == 0 || fields->GetChildCount() == 0) {
        engine::Log::Error("InventoryEffectsManager: \"GemParticleSystems\" or \"GemForceFields\" has no template child",
                           LOG_CONTEXT);
        return;
    }
    // The scene's own first children become pair one, and the loop instantiates the other two of
    // the pool of three. It stops at the first failure, because a missing template would fail
    // again on every pass and never let the loop end.
    Bind(*systems->GetChild(0), *fields->GetChild(0));
    while (static_cast<int>(gemEffects.size()) < GEM_PARTICLE_SYSTEMS_POOL_SIZE)
        if (!MakeGemEffect()) break;
}

// Joins one system to one field and adds them to the pool as a free, inactive pair. The push_back
// may move the vector's storage, so a GemEffect pointer or reference taken earlier must not be
// used after this call.
void InventoryEffectsManager::Bind(engine::SceneObject& particleObject, engine::SceneObject& fieldObject) {
    GemEffect effect;
    effect.particles = particleObject.GetComponent<engine::UiParticleSystem>();
    effect.forceField = fieldObject.GetComponent<engine::UiForceField>();
    // Each system lists only its own field, so a field belonging to another pair does not pull its
    // gems.
    if (engine::UiParticleSystem* particles = effect.particles.Get())
        particles->forceFields = {effect.forceField};
    effect.available = true;
    particleObject.SetActive(false);
    fieldObject.SetActive(false);
    gemEffects.push_back(effect);
}

// Adds one more pair at the back of gemEffects, or returns false and leaves the pool unchanged
// when a parent or template is missing.
bool InventoryEffectsManager::MakeGemEffect() {
    engine::SceneObject* systems = gemParticleSystemsParent.Get();
    engine::SceneObject* fields = gemForceFieldsParent.Get();
    if (!systems || !fields || !gemParticleSystemTemplate || !gemParticleSystemForceFieldTemplate) {
        engine::Log::Warning("InventoryEffectsManager: no gem effect templates; no more gem particle systems",
                             LOG_CONTEXT);
        return false;
    }
    engine::World& world = GetWorld();
    Bind(world.Instantiate(*gemParticleSystemTemplate, systems), world.Instantiate(*gemParticleSystemForceFieldTemplate, fields));
    return true;
}

int InventoryEffectsManager::GetAvailableGemEffectCount() const {
    return static_cast<int>(std::count_if(gemEffects.begin(), gemEffects.end(), [](const GemEffect& e) { return e.available; }));
}

engine::UiParticleSystem* InventoryEffectsManager::GetGemParticleSystem(int index) const {
    if (index < 0 || index >= static_cast<int>(gemEffects.size())) return nullptr;
    return gemEffects[static_cast<size_t>(index)].particles.Get();
}

// Finds a pair without reserving it; AddGems clears the available flag once it has checked both
// handles. When all pairs are busy the pool grows, so its size of three is a starting size and not
// a limit. Returns null only if the pool is empty and cannot grow.
InventoryEffectsManager::GemEffect* InventoryEffectsManager::TakeGemEffect() {
    for (GemEffect& effect : gemEffects)
        if (effect.available) return &effect;
    if (MakeGemEffect()) return &gemEffects.back();
    // Without templates the busiest pair is shared rather than the gems going missing.
    return gemEffects.empty() ? nullptr : &gemEffects.front();
}

void InventoryEffectsManager::AddGems(engine::Vec3 position, int particleCount) {
    if (particleCount <= 0) return;
    GemEffect* effect = TakeGemEffect();
    if (!effect || !effect->particles.IsValid() || !effect->forceField.IsValid()) return;
    const double now = Now();
    effect->available = false;
    effect->particles->GetSceneObject().SetActive(true);
    effect->forceField->GetSceneObject().SetActive(true);
    effect->emitPosition = engine::Vec2(position);
    // Added rather than assigned, since a shared pair may still owe gems from an earlier call: 3
    // left plus 10 new makes 13.
    effect->remainingToEmit += particleCount;
    effect->nextEmitTime = now;
    // The earliest return is 2.5 s from now. A later call on a shared pair pushes this time back.
    effect->recycleAfter = now + FORCE_FIELD_DELAY + GEM_EFFECT_MIN_DURATION;
    // Emits the first burst in this call instead of waiting for the next Update.
    UpdateGemEffect(*effect, now);
}

void InventoryEffectsManager::AddKey(engine::Vec3 worldPosition) {
    engine::UiParticleSystem* key = keyEffect.Get();
    if (!key) return;
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera) {
        engine::Log::Warning("InventoryEffectsManager: no main camera to place the flying key", LOG_CONTEXT);
        return;
    }
    // UI world space is screen pixels: a viewport point times the screen size lands on the UI camera.
    const engine::Vec3 viewport = camera->WorldToViewportPoint(worldPosition);
    const engine::Vec2 screen = GetWorld().GetExtension<engine::Screen>().GetSize();
    key->GetSceneObject().SetActive(true);
    // A viewport point of (0.5, 0.25) on a 1080 by 1920 screen emits at pixel (540, 480).
    key->Emit(engine::Vec2(viewport) * screen, 1);
    if (engine::UiForceField* field = keyForceField.Get())
        if (engine::SceneObject* slot = KeySlot(ChestRoomSource::KeyCount() - 1))
            field->GetTransform().SetPosition(slot->GetTransform().GetPosition());
}

engine::SceneObject* InventoryEffectsManager::KeySlot(int slotIndex) const {
    const engine::SceneObject* canvas = GetSceneObject().GetParent();
    engine::SceneObject* keys = canvas ? UiLookup::FindObject(*canvas, "Inventory/Keys") : nullptr;
    if (!keys || keys->GetChildCount() == 0) return nullptr;
    // Clamping keeps odd counts on a real slot: a count of 0 asks for index -1 and gets the first
    // slot, and a count above the number of slots gets the last.
    return keys->GetChild(std::clamp(slotIndex, 0, keys->GetChildCount() - 1));
}

engine::Vec2 InventoryEffectsManager::GemCounterPosition() const {
    const engine::SceneObject* fields = gemForceFieldsParent.Get();
    return fields ? engine::Vec2(fields->GetTransform().GetPosition()) : engine::Vec2(0.0f);
}

// Gems and keys removed here raise no arrival event, so a listener that counts landings will not
// hear of them. The timers can stay as they are, because AddGems sets them again before a pair is
// reused.
void InventoryEffectsManager::Clear() {
    for (GemEffect& effect : gemEffects) {
        if (engine::UiParticleSystem* particles = effect.particles.Get()) {
            particles->Clear();
            particles->GetSceneObject().SetActive(false);
        }
        if (engine::UiForceField* field = effect.forceField.Get()) field->GetSceneObject().SetActive(false);
        effect.remainingToEmit = 0;
        effect.available = true;
    }
    if (engine::UiParticleSystem* key = keyEffect.Get()) key->Clear();
}

void InventoryEffectsManager::Update() {
    // The force fields sit on the gem counter's icon wherever the layout and the safe area put it.
    if (engine::SceneObject* fields = gemForceFieldsParent.Get())
        if (const engine::SceneObject* canvas = GetSceneObject().GetParent())
            if (engine::SceneObject* icon = UiLookup::FindObject(*canvas, "Inventory/Gems/Icon"))
                fields->GetTransform().SetPosition(icon->GetTransform().GetPosition());
    const double now = Now();
    for (GemEffect& effect : gemEffects)
        if (!effect.available) UpdateGemEffect(effect, now);
    AbsorbKeys();
}

void InventoryEffectsManager::UpdateGemEffect(GemEffect& effect, double now) {
    engine::UiParticleSystem* particles = effect.particles.Get();
    if (!particles) return;
    // Stepping nextEmitTime by the interval, not from now, keeps the rate on slow frames. With 7
    // gems and 0.1 s frames, 2 leave at once and the next frame runs the loop three times for 2, 2
    // and 1.
    while (effect.remainingToEmit > 0 && now >= effect.nextEmitTime) {
        const int batch = std::min(GEM_PARTICLES_PER_EMIT, effect.remainingToEmit);
        particles->Emit(effect.emitPosition, batch);
        effect.remainingToEmit -= batch;
        effect.nextEmitTime += GEM_EMIT_INTERVAL;
    }
    AbsorbGems(effect);
    // All three conditions are needed: there can be no living particle between two bursts, and
    // gems still in flight would vanish with the deactivated object.
    if (effect.remainingToEmit == 0 && now >= effect.recycleAfter && particles->AliveCount() == 0) {
        effect.available = true;
        particles->GetSceneObject().SetActive(false);
        if (engine::UiForceField* field = effect.forceField.Get()) field->GetSceneObject().SetActive(false);
    }
}

void InventoryEffectsManager::AbsorbGems(GemEffect& effect) {
    engine::UiParticleSystem* particles = effect.particles.Get();
    if (!particles || !particles->GetSceneObject().IsActiveInHierarchy()) return;
    const engine::Vec2 field = GemCounterPosition();
    std::vector<engine::UiParticle>& live = particles->Particles();
    int absorbed = 0;
    const size_t checked = std::min(live.size(), static_cast<size_t>(MAX_PARTICLES_CHECKED_PER_FRAME));
    // Walking backwards means an erase shifts only gems that were already tested, so none is
    // skipped. Gems beyond the first 300 wait until earlier ones are gone and they move down into
    // the checked range.
    for (size_t i = checked; i-- > 0;) {
        if (!HasArrived(particles->ParticleScreenPosition(live[i]), field)) continue;
        live.erase(live.begin() + static_cast<long>(i));
        ++absorbed;
    }
    // Raised once per gem, after the walk, so no listener runs while the vector is being trimmed.
    if (EventManager::instance)
        for (int i = 0; i < absorbed; ++i) EventManager::instance->Call<Events::UI::GemParticleAbsorbed>();
}

// The key count is announced on landing, which is when KeyGroup lights the slot and plays its
// sound. The event carries the current total, not the number of keys that landed.
void InventoryEffectsManager::AbsorbKeys() {
    engine::UiParticleSystem* key = keyEffect.Get();
    engine::UiForceField* field = keyForceField.Get();
    if (!key || !field || key->AliveCount() == 0) return;
    const engine::Vec2 target(field->GetTransform().GetPosition());
    std::vector<engine::UiParticle>& live = key->Particles();
    for (size_t i = live.size(); i-- > 0;) {
        if (!HasArrived(key->ParticleScreenPosition(live[i]), target)) continue;
        live.erase(live.begin() + static_cast<long>(i));
        if (EventManager::instance)
            EventManager::instance->Call(Events::ChestRoom::KeyCountChanged(ChestRoomSource::KeyCount()));
    }
}

}  // namespace blockfall
