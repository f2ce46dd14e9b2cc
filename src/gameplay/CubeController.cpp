#include "src/gameplay/CubeController.h"

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/gameplay/BlockMaterialManager.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"

namespace blockfall {
namespace {

constexpr const char* MODEL_CHILD = "Model";
constexpr float SLEEPING_SIZE_MARGIN = 0.01f;  // metres, on top of the contact offsets
constexpr float MIN_PULL_LENGTH = 0.00001f;
constexpr float MIN_FALLOFF = 0.25f;

float DensityFor(CubeType type) {
    switch (type) {
        case CubeType::BLOCK: return 1.0f;
        case CubeType::LETHAL: return 5.0f;
        case CubeType::GEM: return 2.0f;
        case CubeType::KEY: return 1.0f;
    }
    return 1.0f;
}

bool IsSolidBlock(CubeType type) { return type == CubeType::BLOCK || type == CubeType::LETHAL; }

}  // namespace

void CubeController::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    engine::SceneObject* model = IsSolidBlock(type) ? nullptr : GetSceneObject().Find(MODEL_CHILD);
    engine::SceneObject& visible = model ? *model : GetSceneObject();
    // The layer is switched on whichever object holds the collider: "Model" when it has one.
    colliderParent = model && model->GetComponent<engine::Collider>() ? model : &GetSceneObject();
    meshRenderer = visible.GetComponentInChildren<engine::MeshRenderer>(true);
    if (IsSolidBlock(type)) boxCollider = GetComponent<engine::BoxCollider>();
}

void CubeController::Start() { Hole(); }

HoleController* CubeController::Hole() const {
    if (HoleController* found = holeController.Get()) return found;
    // The hole publishes itself when it wakes; every block asks, so this must not walk the scene.
    HoleController* candidate = HoleController::instance;
    if (!candidate || candidate->IsDestroyed() || !candidate->GetSceneObject().IsActiveInHierarchy() ||
        !candidate->GetSceneObject().CompareTag(HoleController::TAG))
        return nullptr;
    const_cast<CubeController*>(this)->holeController = candidate;
    return candidate;
}

engine::SceneObject& CubeController::GetColliderParent() const {
    engine::SceneObject* parent = colliderParent.Get();
    return parent ? *parent : GetSceneObject();
}

void CubeController::OnEnable() {
    isDestroyed = awoken = gravityEnabled = inHole = hole = false;
    forceSleepUsed = false;
    outOfReachTime = 0.0f;  // a pooled block's time over the walls belongs to its last use
    ApplyLayer();
    if (engine::Rigidbody* body = rb.Get()) {
        body->SetConstraints(engine::RigidbodyConstraints::FREEZE_ALL);
        body->Sleep();
        body->SetMass(ASLEEP_MASS);
    }
    if (IsSolidBlock(type)) {
        ApplyColliderSize();
        ApplyMaterial();
    }
}

void CubeController::ApplyLayer() {
    const bool lethal = type == CubeType::LETHAL;
    if (inHole)
        GetColliderParent().SetLayer(lethal ? IN_HOLE_LETHAL_LAYER : IN_HOLE_CUBE_LAYER);
    else
        GetColliderParent().SetLayer(lethal ? RELEASED_LETHAL_LAYER : RELEASED_CUBE_LAYER);
}

void CubeController::ApplyColliderSize() {
    engine::BoxCollider* box = boxCollider.Get();
    if (!box) return;
    // Sleeping blocks are a hair smaller than their grid cell, so they never touch their neighbours.
    const float side = awoken ? 1.0f : 1.0f - 2.0f * engine::PhysicsWorld::DEFAULT_CONTACT_OFFSET - SLEEPING_SIZE_MARGIN;
    box->SetSize(engine::Vec3(side));
}

void CubeController::ApplyMaterial() {
    engine::MeshRenderer* renderer = meshRenderer.Get();
    BlockMaterialManager* materials = BlockMaterialManager::instance;
    if (!renderer || !materials) return;
    std::shared_ptr<engine::Material> material;
    if (colored) material = materials->GetBonusBlockMaterial(colorIndex);
    // A bonus colour outside the palette (the level builder reports it) must not leave a pooled
    // block with its last level's material, where a normal block could look as red as a lethal one.
    if (!material)
        material = type == CubeType::LETHAL ? materials->GetLethalBlockMaterial() : materials->GetNormalBlockMaterial();
    if (material) renderer->SetSharedMaterial(material);
}

void CubeController::OverrideType(Type value) {
    type = value;
    ApplyLayer();
    if (IsSolidBlock(type)) {
        ApplyColliderSize();
        ApplyMaterial();
    }
}

engine::Color CubeController::GetColor() const {
    engine::MeshRenderer* renderer = meshRenderer.Get();
    if (!renderer || !renderer->GetSharedMaterial()) return engine::Color(1.0f);
    return renderer->GetSharedMaterial()->GetColor();
}

void CubeController::WakeUp() {
    awoken = true;
    engine::Rigidbody* body = rb.Get();
    if (body) body->SetConstraints(engine::RigidbodyConstraints::NONE);
    if (IsSolidBlock(type)) ApplyColliderSize();
    if (body) {
        body->SetDensity(DensityFor(type));
        body->SetMass(body->GetMass());
        body->WakeUp();
    }
}

void CubeController::OnTriggerEnter(engine::Collider& other) {
    const std::string& name = other.GetSceneObject().GetName();
    if (name == IN_HOLE_TRIGGER) {
        inHole = true;
        ApplyLayer();
    } else if (name == HOLE_TRIGGER) {
        if (!awoken) WakeUp();
        hole = true;
    } else if (name == GRAVITY_TRIGGER) {
        gravityEnabled = true;
    }
}

void CubeController::OnTriggerExit(engine::Collider& other) {
    const std::string& name = other.GetSceneObject().GetName();
    if (name == IN_HOLE_TRIGGER) {
        // A block that has sunk below the threshold keeps falling on the in-hole layer.
        if (GetTransform().GetPosition().y > IN_HOLE_THRESHOLD_OFFSET) {
            inHole = false;
            ApplyLayer();
        }
    } else if (name == HOLE_TRIGGER) {
        hole = false;
    } else if (name == GRAVITY_TRIGGER) {
        gravityEnabled = false;
    }
}

bool CubeController::IsBeyondHoleReach() const {
    const HoleController* holeNow = HoleController::instance;
    if (!holeNow) return false;
    // A block knocked over the walls lies against their outer side, and neither the opening's edge
    // nor the pull can bring it back through them.
    const engine::Vec3 p = GetTransform().GetPosition();
    return std::hypot(p.x, p.z) > holeNow->GetWallRadius() + BEYOND_WALL_DISTANCE ||
           std::abs(p.x) > holeNow->GetWallHalfWidth() + BEYOND_WALL_DISTANCE;
}

void CubeController::FixedUpdate() {
    engine::Rigidbody* body = rb.Get();
    if (!awoken) {
        if (body && !body->IsSleeping() && !forceSleepUsed) {
            body->Sleep();
            forceSleepUsed = true;
        }
        return;
    }
    if (isDestroyed) {
        GetSceneObject().SetActive(false);
        return;
    }
    if (gravityEnabled && type != CubeType::LETHAL && body) {
        if (HoleController* holeNow = Hole()) {
            const engine::Vec3 origin = holeNow->GetGravityOrigin();
            const engine::Vec3 position = GetTransform().GetPosition();
            engine::Vec3 direction(origin.x - position.x, 0.0f, origin.z - position.z);
            // Near the centre the sideways pull stops, except for what lies over the opening but
            // outside its narrow in-hole volume (a gem is smaller than a block): that would rest on
            // the ground under the open hole for as long as the hole stays still.
            const bool overTheOpening = hole && !inHole;
            if (glm::length(direction) <= HORIZONTAL_GRAVITY_DISABLE_DISTANCE && !overTheOpening)
                direction = engine::Vec3(0.0f);
            const float length = glm::length(direction);
            direction = length <= MIN_PULL_LENGTH ? engine::Vec3(0.0f) : direction / length;
            const float falloff = std::max((origin.y - position.y) * (origin.y - position.y), MIN_FALLOFF);
            const float vertical = inHole ? -VERTICAL_GRAVITY_FORCE_SIZE_INHOLE
                                   : hole ? -VERTICAL_GRAVITY_FORCE_SIZE_HOLE
                                          : -VERTICAL_GRAVITY_FORCE_SIZE_GRAVITY;
            body->AddForce({direction.x * GRAVITY_FORCE_SIZE / falloff, vertical, direction.z * GRAVITY_FORCE_SIZE / falloff},
                           engine::ForceMode::ACCELERATION);
        }
    }
    engine::MeshRenderer* renderer = meshRenderer.Get();
    const float top = renderer ? renderer->GetBounds().Max().y : GetTransform().GetPosition().y;
    if (top < DESTROY_THRESHOLD_OFFSET) {
        isDestroyed = true;
        if (GameManager::instance) GameManager::instance->CubeDestroyed(*this);
        return;
    }
    if (IsBeyondHoleReach()) {
        outOfReachTime += engine::Time::FIXED_DELTA_TIME;
        if (outOfReachTime >= OUT_OF_REACH_SECONDS) {
            isDestroyed = true;
            if (type == CubeType::LETHAL)
                GetSceneObject().SetActive(false);
            else if (GameManager::instance)
                GameManager::instance->CubeDestroyed(*this);
            return;
        }
    } else {
        outOfReachTime = 0.0f;
    }
    if (type == CubeType::LETHAL && body) body->AddForce(LETHAL_BLOCK_ADDED_GRAVITY, engine::ForceMode::ACCELERATION);
}

}  // namespace blockfall
