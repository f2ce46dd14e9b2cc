/*
 * Moves the hole by dragging and plays the effects of what it swallows. Each frame turns pointer
 * movement into ground displacements and queues them; each physics step sums the queue, caps it,
 * keeps the target inside the playground and moves the rigid body. Input and movement both wait
 * for the start delay set at Init, and movement also needs the game manager to be in PLAYING. The
 * playground's size must be set before the limits and wall positions mean anything, since they all
 * derive from it.
 */
#include "src/gameplay/HoleController.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/LevelPool.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"

namespace blockfall {
namespace {

constexpr float RAY_SPIN_DEGREES = 180.0f;      // per loop
constexpr float RAY_SPIN_DURATION = 10.0f;      // seconds per loop
constexpr float RAY_FADE_IN = 0.1f, RAY_HOLD = 0.05f, RAY_FADE_OUT = 0.2f;  // seconds
constexpr float RAY_ALPHA_STEP = 0.2f, RAY_ALPHA_MAX = 0.5f;
constexpr float CIRCLE_START_SCALE = 1.5f, CIRCLE_END_SCALE = 3.0f, CIRCLE_DURATION = 0.3f, CIRCLE_ALPHA = 0.3f;
constexpr int LETHAL_SHRED_COUNT = 100;

// The fuller the particle system, the smaller the next burst, which bounds the load when a heap
// falls in: 100 alive still give 10, 101 to 499 give 5, 500 to 999 give 2, and from 1000 on each
// block adds one.
int ShredCount(int alive) {
    if (alive <= 100) return 10;
    if (alive < 500) return 5;
    if (alive < 1000) return 2;
    return 1;
}

// Converts the collider's own radius to world units by the x scale alone, which suffices because
// the hole is scaled equally in x and z. A missing collider counts as radius 0.
float CapsuleRadius(const engine::CapsuleCollider* capsule) {
    if (!capsule) return 0.0f;
    return capsule->GetRadius() * capsule->GetTransform().GetLossyScale().x;
}

}  // namespace

HoleController::~HoleController() { Singleton::ClearInstance(this); }

void HoleController::Awake() {
    Singleton::SetInstance(this);
    rigidBody = GetComponent<engine::Rigidbody>();
}

// Either particle system may be absent; its handle then stays empty and the code that uses it
// checks for that.
void HoleController::Start() {
    if (engine::SceneObject* shred = GetSceneObject().Find("ShredParticles")) {
        if (engine::SceneObject* normal = shred->Find("Normal"))
            normalBlockShredParticles = normal->GetComponent<engine::ParticleSystem>();
        if (engine::SceneObject* lethal = shred->Find("Lethal"))
            lethalBlockShredParticles = lethal->GetComponent<engine::ParticleSystem>();
    }
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        // A revive removes only the red shreds that belong to the fail; the other blocks' shreds
        // finish on their own.
        events->AddListener<Events::Progression::Revive>(this, [this] {
            if (auto* lethal = lethalBlockShredParticles.Get()) lethal->Clear();
        });
    }
}

void HoleController::OnInit() {
    dragSum = engine::Vec3(0.0f);
    // A negative x marks that no drag is under way, so the next touch sets its own starting point.
    dragStartPosition = {-1.0f, -1.0f};
    dragQueue.clear();
    if (engine::Rigidbody* body = rigidBody.Get()) {
        body->SetCollisionDetectionMode(engine::CollisionDetectionMode::CONTINUOUS_SPECULATIVE);
        body->SetInterpolation(engine::RigidbodyInterpolation::INTERPOLATE);
        body->SetVelocity(engine::Vec3(0.0f));
        body->SetAngularVelocity(engine::Vec3(0.0f));
    }
    // Update alone counts this down, while FixedUpdate only reads it, so leftover touches from the
    // previous screen neither start the level nor move the hole.
    startDelayTimer = START_DELAY;
    if (auto* normal = normalBlockShredParticles.Get()) normal->Clear();
    if (auto* lethal = lethalBlockShredParticles.Get()) lethal->Clear();
    ResetPickupEffects();
}

void HoleController::ResetPickupEffects() {
    engine::TweenManager& tweens = GetWorld().Tweens();
    if (engine::SceneObject* rays = GetSceneObject().Find("GemPickupRays")) {
        // The endless spin of the previous level is removed first, or each Init would add another
        // tween turning the same object.
        tweens.Kill(rays);
        rays->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f));
        engine::Handle<engine::SceneObject> target = rays;
        // 18 degrees a second about the local vertical, each loop carrying on from the last.
        tweens
            .To([] { return 0.0f; },
                [target](float degrees) { target->GetTransform().SetLocalEulerAngles({0.0f, degrees, 0.0f}); },
                RAY_SPIN_DEGREES, RAY_SPIN_DURATION)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Incremental)
            .SetTarget(rays)
            .SetAlive([target] { return target.IsValid(); });
        rays->SetActive(true);
        // All rays get one clone of the first ray's material, so a single alpha fades them
        // together and the original material stays unchanged. Rays without an inner renderer are
        // passed over.
        gemPickupRayMaterial.reset();
        for (const auto& ray : rays->Children()) {
            engine::SceneObject* inner = ray->GetChild(0);
            auto* renderer = inner ? inner->GetComponent<engine::MeshRenderer>() : nullptr;
            if (!renderer) continue;
            if (!gemPickupRayMaterial) gemPickupRayMaterial = renderer->GetMaterial().Clone();
            renderer->SetSharedMaterial(gemPickupRayMaterial);
        }
    }
    // The old sequence still holds the previous clone, so it is stopped before the rays are made
    // invisible for the new level.
    tweens.Kill(gemPickupRayAlphaSequence);
    if (gemPickupRayMaterial) gemPickupRayMaterial->SetAlpha(0.0f);
    if (engine::SceneObject* circles = GetSceneObject().Find("PickupCircles")) {
        circles->SetActive(true);
        // A circle still growing (a fail's slow motion stretches it) stops here: its tweens would
        // otherwise run on into the new level and return it to the pool a second time.
        for (int i = circles->GetChildCount() - 1; i >= 1; --i) {
            // Child 0 is never recycled. Counting down from the last keeps the remaining indices
            // valid if recycling takes the circle out of this parent.
            engine::SceneObject* circle = circles->GetChild(i);
            tweens.Kill(circle);
            if (LevelPool::instance) LevelPool::instance->Recycle(circle);
        }
    }
}

engine::Vec3 HoleController::GetGravityOrigin() const { return GetTransform().GetPosition() + GRAVITY_CENTER_OFFSET; }

// Every awake block asks for the walls' lines, and with them the opening's radius, each physics
// step: the trigger's collider is looked up by name once and kept, not found again on every call.
const engine::CapsuleCollider* HoleController::TriggerCapsule(engine::Handle<engine::CapsuleCollider>& kept,
                                                              const char* childName) const {
    if (const engine::CapsuleCollider* capsule = kept.Get()) return capsule;
    const engine::SceneObject* child = GetSceneObject().Find(childName);
    const engine::CapsuleCollider* capsule = child ? child->GetComponent<engine::CapsuleCollider>() : nullptr;
    // A failed search is stored as empty, so the next call looks again and finds a trigger that
    // was added later.
    kept = capsule;
    return capsule;
}

float HoleController::GetGravityRadius() const { return CapsuleRadius(TriggerCapsule(gravityCapsule, "GravityTrigger")); }

float HoleController::GetHoleRadius() const { return CapsuleRadius(TriggerCapsule(holeCapsule, "HoleTrigger")); }

// The centre's limits are the playground's own; the walls stand outside them. Bringing the limits
// in by the opening's radius instead left blocks resting by the walls out of reach behind red ones.
float HoleController::GetCentreLimitRadius() const { return playgroundRadius; }

float HoleController::GetCentreLimitHalfWidth() const { return halfPlaygroundHorizontalSize; }

// With its centre at the limit, the opening reaches one hole radius beyond the playground, so the
// wall stands at least that far out plus the margins. The result grows with the hole's scale.
float HoleController::GetWallRadius() const {
    const PlayAreaConfig& area = App::GetPlayArea();
    return playgroundRadius + GetHoleRadius() + area.wallMargin + area.wallSightMargin;
}

float HoleController::GetWallHalfWidth() const {
    return halfPlaygroundHorizontalSize + GetHoleRadius() + App::GetPlayArea().wallMargin;
}

// Pulls the point back along its direction to the circle, then cuts it to the strip. With radius 5
// and half width 2, (6, 0, 8) lies 10 away, becomes (3, 0, 4) and ends as (2, 0, 4). The second
// step only shortens x, so the point stays within the circle. The half width must not be negative,
// as std::clamp needs ordered bounds.
void HoleController::CheckConstraints(engine::Vec3& position) const {
    const float radius = GetCentreLimitRadius();
    const float halfWidth = GetCentreLimitHalfWidth();
    const float distance = std::sqrt(position.x * position.x + position.z * position.z);
    if (distance > radius && distance > 0.0f) {
        position.x *= radius / distance;
        position.z *= radius / distance;
    }
    position.x = std::clamp(position.x, -halfWidth, halfWidth);
    position.y = 0.0f;
}

// Follows the camera's ray through the screen point to the ground at height 0. Without a camera
// every point maps to the origin, so a drag's displacement comes out as zero.
engine::Vec3 HoleController::TouchToWorld(engine::Vec2 screenPoint) const {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera) return engine::Vec3(0.0f);
    const engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    const std::optional<float> distance = ray.IntersectPlane(engine::Vec3(0.0f), engine::Vec3(0.0f, 1.0f, 0.0f));
    return distance ? ray.GetPoint(*distance) : engine::Vec3(0.0f);
}

// Stores the limits first because the clamp of the start position reads them. The scale grows
// linearly with the playground's width: at width 0 it is the base scale, at the base width it is
// the base scale times one plus the expand ratio.
void HoleController::SetHoleConstraints(float radius, float halfHorizontalSize) {
    playgroundRadius = radius;
    halfPlaygroundHorizontalSize = halfHorizontalSize;
    // The scale first: the opening's size decides where the walls stand.
    const float scale = (2.0f * halfHorizontalSize / HOLE_BASE_HORIZONTAL_SIZE) * HOLE_SIZE_EXPAND_RATIO * HOLE_BASE_SCALE +
                        HOLE_BASE_SCALE;
    const engine::Vec3 current = GetTransform().GetLocalScale();
    GetTransform().SetLocalScale({scale, current.y, scale});
    engine::Vec3 start(0.0f, 0.0f, -HOLE_START_POSITION_START_RADIUS_RATIO * radius);
    CheckConstraints(start);
    engine::Rigidbody* body = rigidBody.Get();
    if (body) {
        // Interpolation is off during the jump so the hole does not glide in from its old place.
        // Body and transform both get the position, and the sync hands it to physics before
        // interpolation returns.
        body->SetInterpolation(engine::RigidbodyInterpolation::NONE);
        body->SetPosition(start);
    }
    GetTransform().SetPosition(start);
    engine::PhysicsWorld& physics = GetWorld().GetExtension<engine::PhysicsWorld>();
    physics.SyncTransforms();
    if (body) body->SetInterpolation(engine::RigidbodyInterpolation::INTERPOLATE);
}

void HoleController::Update() {
    if (startDelayTimer > 0.0f) {
        startDelayTimer -= GameTime::UnscaledDeltaTime();
        return;
    }
    GameManager* game = GameManager::instance;
    if (!game) return;
    const engine::Input& input = GetWorld().GetInput();
    MessageManager* queries = MessageManager::instance;
    // Queries that nobody answers count as not visible, so a scene without these screens can still
    // be played.
    const bool covered = queries && (queries->AskBoolIfAnswered("IsRoadMapVisible", false) ||
                                     queries->AskBoolIfAnswered("IsIdleVisible", false));
    if (covered) return;
    if (game->state == GameManager::State::READY_TO_PLAY) {
        // Only a fresh press starts the level, and only when it is not on the interface. The start
        // goes out as an event, and the same press can begin dragging from the next frame on.
        if (!input.GetPointerDown()) return;
        const bool canStart = !queries || queries->AskBoolIfAnswered("CanStartGame", true);
        const bool overUi = queries && queries->AskBoolIfAnswered("IsPointerOverUi", false);
        if (canStart && !overUi && EventManager::instance) EventManager::instance->Call<Events::Progression::Start>();
        return;
    }
    if (game->state != GameManager::State::PLAYING) return;
    if (input.GetPointer()) {
        const engine::Vec2 pointer = input.GetPointerPosition();
        // The first sample of a touch is measured against itself and gives zero, so the hole moves
        // by the finger's travel and never leaps to the finger.
        if (dragStartPosition.x < 0.0f) dragStartPosition = pointer;
        // Both screen points are projected through the camera as it stands now, so a camera that
        // moved since the last frame adds nothing to the displacement.
        dragQueue.push_back(TouchToWorld(pointer) - TouchToWorld(dragStartPosition));
        dragStartPosition = pointer;
    } else {
        dragStartPosition = {-1.0f, -1.0f};
    }
}

void HoleController::FixedUpdate() {
    GameManager* game = GameManager::instance;
    if (startDelayTimer > 0.0f || !game || game->state != GameManager::State::PLAYING) return;
    dragSum = engine::Vec3(0.0f);
    // Several frames may fall between two physics steps, and each has queued its share: three
    // moves of 0.1 count as 0.3 before the drag factor. If two steps fall in one frame, the second
    // finds the queue empty and the hole stands still.
    for (const engine::Vec3& displacement : dragQueue) dragSum += displacement * DRAG_FACTOR;
    dragQueue.clear();
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    // The cap applies to the distance of one physics step, because the sum is added straight to
    // the position. It scales with the camera's view size, with 10 standing in when there is no
    // camera. A sum of length 4 under a limit of 2 is halved, which keeps its direction.
    const float limit = MAX_SPEED * (camera ? camera->orthographicSize : 10.0f);
    const float length = glm::length(dragSum);
    if (length <= 0.00001f)
        dragSum = engine::Vec3(0.0f);
    else if (length > limit)
        dragSum *= limit / length;
    engine::Rigidbody* body = rigidBody.Get();
    if (!body) return;
    body->SetVelocity(dragSum);
    engine::Vec3 target = body->GetPosition() + dragSum;
    CheckConstraints(target);
    body->MovePosition(target);
}

void HoleController::OnCubeDestroyed(CubeController& cube) {
    const bool lethal = cube.GetCubeType() == CubeType::LETHAL;
    GameManager* game = GameManager::instance;
    // A red block that drops in after the win makes no burst, so the celebration is not spoiled by
    // the sign of a fail.
    if (lethal && game && game->state == GameManager::State::WON) return;
    engine::ParticleSystem* particles = lethal ? lethalBlockShredParticles.Get() : normalBlockShredParticles.Get();
    engine::ParticleSystem* normal = normalBlockShredParticles.Get();
    if (particles) {
        const int count = lethal ? LETHAL_SHRED_COUNT : ShredCount(normal ? normal->AliveCount() : 0);
        // The colour is set before emitting, since one particle system serves blocks of different
        // colours and new particles take the current value.
        particles->startColor = cube.GetColor();
        particles->Emit(count);
    }
    if (cube.GetCubeType() == CubeType::GEM) PlayGemPickup(cube.GetTransform().GetPosition());
}

void HoleController::PlayGemPickup(const engine::Vec3&) {
    engine::TweenManager& tweens = GetWorld().Tweens();
    if (gemPickupRayMaterial) {
        // Only the fade is stopped and the alpha reached so far is kept, so quick gems add up:
        // from 0 the rays rise to 0.2, a second gem during the hold takes them to 0.4, and a third
        // stops at the cap of 0.5. A lone flash lasts 0.35 s in all.
        tweens.Kill(gemPickupRayAlphaSequence);
        // The tweens share ownership of the material, so it outlives them even if a new level
        // replaces the clone.
        std::shared_ptr<engine::Material> material = gemPickupRayMaterial;
        const float alpha = material->GetAlpha();
        auto getter = [material] { return material->GetAlpha(); };
        auto setter = [material](float a) { material->SetAlpha(a); };
        engine::SequenceBuilder sequence = tweens.Sequence();
        sequence.Append(tweens.To(getter, setter, std::min(alpha + RAY_ALPHA_STEP, RAY_ALPHA_MAX), RAY_FADE_IN)
                            .SetEase(engine::Ease::Linear));
        sequence.AppendInterval(RAY_HOLD);
        sequence.Append(tweens.To(getter, setter, 0.0f, RAY_FADE_OUT).SetEase(engine::Ease::Linear));
        gemPickupRayAlphaSequence = sequence;
    }
    engine::SceneObject* circles = GetSceneObject().Find("PickupCircles");
    // Without the parent object or the pool, the gem still gets its rays, only no circle.
    if (!circles || !LevelPool::instance) return;
    engine::SceneObject* circle = LevelPool::instance->GetGemPickupCircle(circles);
    if (!circle) return;
    // Everything a circle does is a tween on it, its return to the pool included, so killing its
    // tweens stops it for good.
    tweens.Kill(circle);
    // A pooled circle comes back with the size its last use left, so position and scale are set
    // anew.
    circle->GetTransform().SetLocalPosition(engine::Vec3(0.0f));
    circle->GetTransform().SetLocalScale(engine::Vec3(CIRCLE_START_SCALE));
    engine::Handle<engine::SceneObject> target = circle;
    tweens
        .To([] { return CIRCLE_START_SCALE; },
            [target](float s) { target->GetTransform().SetLocalScale(engine::Vec3(s)); }, CIRCLE_END_SCALE,
            CIRCLE_DURATION)
        .SetEase(engine::Ease::Linear)
        .SetTarget(circle)
        .SetAlive([target] { return target.IsValid(); })
        .OnComplete([target] {
            // Only the growth tween returns the circle, so it goes back once, and does so even
            // when it has no renderer to fade.
            if (target && LevelPool::instance) LevelPool::instance->Recycle(target.Get());
        });
    engine::SceneObject* sprite = circle->GetChild(0);
    auto* renderer = sprite ? sprite->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer) return;
    engine::Material& material = renderer->GetMaterial();
    material.SetAlpha(CIRCLE_ALPHA);
    engine::Handle<engine::MeshRenderer> rendererHandle = renderer;
    // The fade has the same duration and target as the growth, so the circle is fully transparent
    // when it is returned, and killing by target stops both together.
    tweens
        .To([] { return CIRCLE_ALPHA; }, [rendererHandle](float a) { rendererHandle->GetMaterial().SetAlpha(a); }, 0.0f,
            CIRCLE_DURATION)
        .SetEase(engine::Ease::Linear)
        .SetTarget(circle)
        .SetAlive([rendererHandle] { return rendererHandle.IsValid(); });
}

}  // namespace blockfall
