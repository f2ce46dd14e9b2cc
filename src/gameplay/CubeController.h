#pragma once
// A block, gem or key of a level: frozen and asleep until the hole's trigger first touches it,
// then pulled towards the hole, and reported to the level lifecycle once it has fallen deep enough.
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "src/gameplay/CubeType.h"

namespace blockfall {

class HoleController;

class CubeController : public engine::Component {
public:
    using Type = CubeType;

    static constexpr int RELEASED_CUBE_LAYER = 9;
    static constexpr int IN_HOLE_CUBE_LAYER = 10;
    static constexpr int RELEASED_LETHAL_LAYER = 15;
    static constexpr int IN_HOLE_LETHAL_LAYER = 16;
    static constexpr float GRAVITY_FORCE_SIZE = 25.0f;
    static constexpr float VERTICAL_GRAVITY_FORCE_SIZE_INHOLE = 100.0f;
    static constexpr float VERTICAL_GRAVITY_FORCE_SIZE_HOLE = 25.0f;
    static constexpr float VERTICAL_GRAVITY_FORCE_SIZE_GRAVITY = 10.0f;
    static constexpr float IN_HOLE_THRESHOLD_OFFSET = -1.0f;  // world height
    static constexpr float DESTROY_THRESHOLD_OFFSET = -2.0f;  // world height of the block's top
    // A block knocked out over the playground's walls for this long leaves the level: a red one
    // quietly, any other as if swallowed, so that no level is left impossible to finish.
    static constexpr float OUT_OF_REACH_SECONDS = 1.0f;  // of fixed steps
    static constexpr float BEYOND_WALL_DISTANCE = 0.5f;  // world units of a block's centre past a wall's inner face
    static constexpr float HORIZONTAL_GRAVITY_DISABLE_DISTANCE = 2.0f;
    static constexpr engine::Vec3 LETHAL_BLOCK_ADDED_GRAVITY{0.0f, -9.81f, 0.0f};
    static constexpr float ASLEEP_MASS = 10000.0f;
    // The trigger volumes of the hole, recognised by their objects' names.
    static constexpr const char* HOLE_TRIGGER = "HoleTrigger";
    static constexpr const char* IN_HOLE_TRIGGER = "InHoleTrigger";
    static constexpr const char* GRAVITY_TRIGGER = "GravityTrigger";

    explicit CubeController(Type type = Type::BLOCK) : type(type) {}

    Type GetCubeType() const { return type; }
    bool IsDestroyed() const { return isDestroyed; }
    bool IsAsleep() const { return !awoken; }
    bool IsAwoken() const { return awoken; }
    bool IsColored() const { return colored; }
    void SetColored(bool value) { colored = value; }
    int GetColorIndex() const { return colorIndex; }
    void SetColorIndex(int value) { colorIndex = value; }
    // Sets the type before the block is enabled (the level reader does this for pooled blocks).
    void SetCubeType(Type value) { type = value; }
    // The colour of the visible mesh's material; the hole tints its shred particles with it.
    engine::Color GetColor() const;
    // Changes the type of a live block and applies its layer, collider size and material again.
    void OverrideType(Type value);
    engine::SceneObject& GetColliderParent() const;
    engine::MeshRenderer* GetMeshRenderer() const { return meshRenderer.Get(); }
    engine::Rigidbody* GetRigidbody() const { return rb.Get(); }
    bool IsInGravityZone() const { return gravityEnabled; }
    bool IsInHole() const { return inHole; }
    // Knocked out over the playground's walls, where the hole cannot take it.
    bool IsBeyondHoleReach() const;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void WakeUp();
    void ApplyLayer();
    void ApplyColliderSize();
    void ApplyMaterial();
    HoleController* Hole() const;

    Type type;
    bool colored = false;
    int colorIndex = 0;  // 1-based bonus colour
    bool awoken = false;
    bool gravityEnabled = false;
    bool inHole = false;
    bool hole = false;
    bool isDestroyed = false;
    bool forceSleepUsed = false;
    float outOfReachTime = 0.0f;  // seconds of fixed steps in a row beyond the hole's reach
    engine::Handle<HoleController> holeController;
    engine::Handle<engine::Rigidbody> rb;
    engine::Handle<engine::SceneObject> colliderParent;
    engine::Handle<engine::MeshRenderer> meshRenderer;
    engine::Handle<engine::BoxCollider> boxCollider;
};

}  // namespace blockfall
