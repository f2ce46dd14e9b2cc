#pragma once
// The hole: follows the player's drag at a capped speed inside the playground, starts the level
// on the first touch, and sprays particles for every swallowed object.
#include <deque>

#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class CapsuleCollider;
}

namespace blockfall {

class CubeController;

class HoleController : public engine::Component {
public:
    static constexpr float START_DELAY = 0.5f;  // seconds of unscaled time after each level start
    static constexpr float DRAG_FACTOR = 1.5f;
    static constexpr float MAX_SPEED = 0.1f;    // per physics step, as a fraction of the orthographic size
    static constexpr float HOLE_BASE_HORIZONTAL_SIZE = 15.0f;
    static constexpr float HOLE_SIZE_EXPAND_RATIO = 0.5f;
    static constexpr float HOLE_BASE_SCALE = 0.5f;
    static constexpr float HOLE_START_POSITION_START_RADIUS_RATIO = 0.8f;
    static constexpr engine::Vec3 GRAVITY_CENTER_OFFSET{0.0f, 0.0f, 0.0f};
    static constexpr float OPENING_RADIUS = 1.4f;  // local units of the hole; its scale grows with the level
    static constexpr const char* NAME = "Hole";
    static constexpr const char* TAG = "Hole";

    static inline HoleController* instance = nullptr;

    ~HoleController() override;

    void SetHoleConstraints(float playgroundRadius, float halfPlaygroundHorizontalSize);
    engine::Vec3 GetGravityOrigin() const;
    float GetGravityRadius() const;
    float GetHoleRadius() const;
    // Clamps a position into the centre's limits (circle, then the band along x) at height 0.
    void CheckConstraints(engine::Vec3& position) const;
    // Where the main camera's ray through a screen point meets the ground plane.
    engine::Vec3 TouchToWorld(engine::Vec2 screenPoint) const;
    void OnCubeDestroyed(CubeController& cube);

    float GetPlaygroundRadius() const { return playgroundRadius; }
    float GetHalfPlaygroundHorizontalSize() const { return halfPlaygroundHorizontalSize; }
    // Where the hole's centre stops; the built-in player and the level tools plan with it.
    float GetCentreLimitRadius() const;
    float GetCentreLimitHalfWidth() const;
    // The walls' inner faces: one opening radius and a margin outside the centre's limits, so the
    // whole opening stays inside them (the margins come from the play area's configuration).
    float GetWallRadius() const;
    float GetWallHalfWidth() const;
    bool IsStartDelayOver() const { return startDelayTimer <= 0.0f; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void OnInit();
    void ResetPickupEffects();
    void PlayGemPickup(const engine::Vec3& position);

    engine::Handle<engine::Rigidbody> rigidBody;
    // The triggers' capsules, found by name on first use; looked up again if one is gone.
    mutable engine::Handle<engine::CapsuleCollider> holeCapsule;
    mutable engine::Handle<engine::CapsuleCollider> gravityCapsule;
    const engine::CapsuleCollider* TriggerCapsule(engine::Handle<engine::CapsuleCollider>& kept,
                                                  const char* childName) const;
    engine::Vec2 dragStartPosition{-1.0f, -1.0f};
    engine::Vec3 dragSum{0.0f};
    std::deque<engine::Vec3> dragQueue;
    float startDelayTimer = START_DELAY;
    float playgroundRadius = 10.0f;
    float halfPlaygroundHorizontalSize = 10.0f;
    engine::Handle<engine::ParticleSystem> normalBlockShredParticles;
    engine::Handle<engine::ParticleSystem> lethalBlockShredParticles;
    std::shared_ptr<engine::Material> gemPickupRayMaterial;
    engine::SequenceHandle gemPickupRayAlphaSequence;
};

}  // namespace blockfall
