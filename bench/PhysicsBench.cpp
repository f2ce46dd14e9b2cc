// physics-heap: a level-sized heap of frozen sleeping blocks that a moving opening wakes and pulls
// in, stepped through our physics layer and, for comparison, through a plain Bullet world with
// Bullet's default settings (every block a dynamic body, put to sleep) driven by the same rules.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace {

using engine::Vec3;

// Blocks sit one metre apart, so the heap covers x and z from -25 to 25 and the opening, starting
// at x = -27, begins 2 m outside its edge.
constexpr int GRID = 50;  // blocks along each side of the heap, one block high
constexpr int BLOCKS = GRID * GRID;
// Caps how many blocks each run may wake, so both stop adding awoken blocks at the same number.
constexpr int WOKEN_LIMIT = 300;
constexpr float SWEEP_SECONDS = 5.0f;       // the opening crosses the heap in this time
constexpr float SWEEP_HALF_LENGTH = 27.0f;  // metres either side of the centre
constexpr int WARMUP_STEPS = 5;
// 300 steps make those six seconds only with a step of 0.02 s: 250 for the sweep, 50 after it.
// Change this together with SWEEP_SECONDS or the step.
constexpr int MEASURED_STEPS = 300;  // the sweep and one second after it
constexpr float STEP = engine::Time::FIXED_DELTA_TIME;

// The block rules of the game's blocks, shared by both runs.
constexpr float BLOCK_MASS = 10000.0f;  // kilograms while untouched
// Leaves a gap of two contact offsets plus 0.01 between neighbours whose centres are 1 m apart.
// The block's centre stays at 0.5, so it also hovers above the ground by half that gap; being
// frozen, it doesn't drop.
constexpr float SLEEPING_SIZE = 1.0f - 2.0f * engine::PhysicsWorld::DEFAULT_CONTACT_OFFSET - 0.01f;
constexpr float DENSITY = 1.0f;
constexpr int GROUND_LAYER = 0;
constexpr int BLOCK_LAYER = 9;
constexpr int IN_HOLE_LAYER = 10;
constexpr int HOLE_LAYER = 3;           // the opening's volumes see blocks on both block layers
constexpr float HOLE_RADIUS = 2.5f;     // wakes blocks
constexpr float GRAVITY_RADIUS = 4.0f;  // pulls awoken blocks
constexpr float IN_HOLE_RADIUS = 1.5f;  // lets blocks through the ground
constexpr float TRIGGER_HEIGHT = 6.0f;  // end to end, centred on the ground
constexpr float PULL = 25.0f;
constexpr float NO_PULL_DISTANCE = 2.0f;
constexpr float IN_HOLE_THRESHOLD = -1.0f;
constexpr float DESTROY_THRESHOLD = -2.0f;

// Index 0 lies at (-24.5, 0.5, -24.5) and index 51, the second block of the second row, at (-23.5,
// 0.5, -23.5).
Vec3 BlockStart(int index) {
    return Vec3(float(index % GRID) - (GRID - 1) * 0.5f, 0.5f, float(index / GRID) - (GRID - 1) * 0.5f);
}

// Where the opening is at a measured step (it waits at the start during the warm-up).
Vec3 HolePosition(int step) {
    // The clamp holds the opening at x = -27 for the negative warm-up steps and at x = 27 once the
    // sweep time has passed.
    const float t = std::clamp(float(step) * STEP / SWEEP_SECONDS, 0.0f, 1.0f);
    return Vec3(-SWEEP_HALF_LENGTH + 2.0f * SWEEP_HALF_LENGTH * t, 0.0f, 0.0f);
}

// Acceleration pulling an awoken block at `p` towards the opening at `o`.
Vec3 Pull(Vec3 o, Vec3 p, bool inHole, bool overHole) {
    Vec3 direction(o.x - p.x, 0.0f, o.z - p.z);
    const float length = glm::length(direction);
    // Within 2 m there is no sideways pull, which also keeps a zero length out of the division.
    direction = length > NO_PULL_DISTANCE ? direction / length : Vec3(0.0f);
    // Falls off with height difference, not with horizontal distance. A resting block is 0.5 above
    // the opening, giving 0.25 and a pull of 25 / 0.25 = 100; at 2 m below it the pull is 25 / 4 =
    // 6.25. The floor of 0.25 stops the pull from blowing up as a block passes the opening's
    // height.
    const float falloff = std::max((o.y - p.y) * (o.y - p.y), 0.25f);
    const float vertical = inHole ? -100.0f : overHole ? -25.0f : -10.0f;
    return Vec3(direction.x * PULL / falloff, vertical, direction.z * PULL / falloff);
}

// Counts for one run. `woken` is also read back as the test against WOKEN_LIMIT, so two runs must
// not share a tally.
struct Tally {
    int woken = 0;
    int swallowed = 0;
};

// ---- our layer -------------------------------------------------------------------------------------

class HeapBlock final : public engine::Component {
public:
    HeapBlock(Tally& tally, engine::Transform& hole) : tally(tally), hole(hole) {}

protected:
    // The pointers are used unchecked from OnEnable on, so the body and the box must already be on
    // the object; RunOurLayer adds them before this component.
    void Awake() override {
        body = GetComponent<engine::Rigidbody>();
        box = GetComponent<engine::BoxCollider>();
    }
    void OnEnable() override {
        GetSceneObject().SetLayer(BLOCK_LAYER);
        body->SetConstraints(engine::RigidbodyConstraints::FREEZE_ALL);
        body->Sleep();
        body->SetMass(BLOCK_MASS);
        box->SetSize(Vec3(SLEEPING_SIZE));
    }
    void FixedUpdate() override {
        if (!awoken) {
            // Puts an untouched block back to sleep once only. The flag is never cleared, so a
            // block woken again later is left to the physics layer, still frozen.
            if (!body->IsSleeping() && !forcedToSleep) {
                body->Sleep();
                forcedToSleep = true;
            }
            return;
        }
        // Acts one step after the mark below: the step that finds the block too deep counts it,
        // the next one switches it off.
        if (destroyed) {
            GetSceneObject().SetActive(false);
            return;
        }
        const Vec3 p = GetTransform().GetPosition();
        if (gravity) body->AddForce(Pull(hole.GetPosition(), p, inHole, overHole), engine::ForceMode::ACCELERATION);
        // The top of an upright block must be under -2, so its centre under -2.5, still inside the
        // volumes, which reach down to -3.
        if (p.y + 0.5f < DESTROY_THRESHOLD) {
            destroyed = true;
            ++tally.swallowed;
        }
    }
    // Volumes are told apart by the object names given in RunOurLayer, so the strings must match
    // there. The gravity volume is the widest and usually reaches a block while it still sleeps;
    // its flag is stored then and takes effect only after Wake.
    void OnTriggerEnter(engine::Collider& other) override {
        const std::string& name = other.GetName();
        if (name == "InHoleTrigger") {
            GetSceneObject().SetLayer(IN_HOLE_LAYER);
            inHole = true;
        } else if (name == "HoleTrigger") {
            if (!awoken && tally.woken < WOKEN_LIMIT) Wake();
            overHole = true;
        } else if (name == "GravityTrigger") {
            gravity = true;
        }
    }
    void OnTriggerExit(engine::Collider& other) override {
        const std::string& name = other.GetName();
        // A block leaving the in-hole volume at y = -0.4 collides with the ground again. At y =
        // -1.6 it keeps its layer and flag, as it would otherwise meet the ground from inside or
        // below.
        if (name == "InHoleTrigger" && GetTransform().GetPosition().y > IN_HOLE_THRESHOLD) {
            GetSceneObject().SetLayer(BLOCK_LAYER);
            inHole = false;
        } else if (name == "HoleTrigger") {
            overHole = false;
        } else if (name == "GravityTrigger") {
            gravity = false;
        }
    }

private:
    // Turns a frozen, shrunken block into a free one-metre cube. The size is set before the
    // density so that the mass follows from the full box.
    void Wake() {
        awoken = true;
        ++tally.woken;
        body->SetConstraints(engine::RigidbodyConstraints::NONE);
        box->SetSize(Vec3(1.0f));
        body->SetDensity(DENSITY);
    }

    Tally& tally;
    engine::Transform& hole;
    engine::Rigidbody* body = nullptr;
    engine::BoxCollider* box = nullptr;
    bool awoken = false, forcedToSleep = false, destroyed = false;
    // Written by the trigger callbacks and read by the next FixedUpdate.
    bool gravity = false, inHole = false, overHole = false;
};

class HoleMover final : public engine::Component {
public:
    explicit HoleMover(engine::Rigidbody& body) : body(body) {}
    // Public because RunOurLayer runs untimed frames until this reaches 0; the first timed frame
    // then moves the opening to step 0.
    int step = -WARMUP_STEPS;

protected:
    void FixedUpdate() override { body.MovePosition(HolePosition(step++)); }

private:
    engine::Rigidbody& body;
};

// Builds the scene and warms it up outside the timing, then times whole frames, so the block rules
// and trigger callbacks count as well as the solver.
bench::Timing RunOurLayer(Tally& tally) {
    engine::World world;
    engine::PhysicsWorld& physics = world.GetExtension<engine::PhysicsWorld>();
    // Without this, blocks over the opening would rest on the ground, which is one solid box with
    // no hole in it.
    physics.SetLayerCollision(IN_HOLE_LAYER, GROUND_LAYER, false);

    engine::SceneObject& ground = world.CreateObject("Ground");
    ground.GetTransform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
    // Full extents here, 64 by 1 by 64 with the top at y = 0; PlainHeap builds the same box from
    // half extents.
    ground.AddComponent<engine::BoxCollider>(
        Vec3(2.0f * SWEEP_HALF_LENGTH + 10.0f, 1.0f, 2.0f * SWEEP_HALF_LENGTH + 10.0f));

    engine::SceneObject& hole = world.CreateObject("Hole");
    hole.SetLayer(HOLE_LAYER);
    hole.GetTransform().SetPosition(HolePosition(0));
    auto* holeBody = hole.AddComponent<engine::Rigidbody>();
    holeBody->SetKinematic(true);
    for (auto [name, radius] : {std::pair{"HoleTrigger", HOLE_RADIUS}, std::pair{"GravityTrigger", GRAVITY_RADIUS},
                                std::pair{"InHoleTrigger", IN_HOLE_RADIUS}}) {
        // Children of the opening, so that they travel with its kinematic body.
        engine::SceneObject& trigger = world.CreateObject(name, &hole);
        trigger.SetLayer(HOLE_LAYER);
        trigger.AddComponent<engine::CapsuleCollider>(radius, TRIGGER_HEIGHT)->SetTrigger(true);
    }
    auto* mover = hole.AddComponent<HoleMover>(*holeBody);

    engine::SceneObject& level = world.CreateObject("Level");
    world.BeginBatch();
    for (int i = 0; i < BLOCKS; ++i) {
        engine::SceneObject& block = world.CreateObject("Block", &level);
        block.GetTransform().SetLocalPosition(BlockStart(i));
        block.AddComponent<engine::BoxCollider>();
        block.AddComponent<engine::Rigidbody>();
        block.AddComponent<HeapBlock>(tally, hole.GetTransform());
    }
    world.EndBatch();

    while (mover->step < 0) world.RunFrame(STEP);
    return bench::Measure(MEASURED_STEPS, [&] { world.RunFrame(STEP); });
}

// ---- plain Bullet ----------------------------------------------------------------------------------

struct PlainBlock {
    std::unique_ptr<btRigidBody> body;
    // `destroyed` marks a block as too deep; `removed` means its body has left the Bullet world
    // and must not be taken out again.
    bool awoken = false, forcedToSleep = false, destroyed = false, removed = false;
    bool gravity = false, inHole = false, overHole = false;
};

// Plays the same rules with no components or callbacks: Step holds the block rules and finds
// trigger changes by comparing distances with the flags of the step before.
class PlainHeap {
public:
    PlainHeap()
        : dispatcher(&configuration),
          world(&dispatcher, &broadphase, &solver, &configuration),
          groundShape(btVector3(SWEEP_HALF_LENGTH + 5.0f, 0.5f, SWEEP_HALF_LENGTH + 5.0f)),
          sleepingShape(btVector3(SLEEPING_SIZE, SLEEPING_SIZE, SLEEPING_SIZE) * 0.5f),
          fullShape(btVector3(0.5f, 0.5f, 0.5f)) {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Zero mass makes the body static in Bullet.
        btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, nullptr, &groundShape);
        groundInfo.m_startWorldTransform.setOrigin(btVector3(0.0f, -0.5f, 0.0f));
        ground = std::make_unique<btRigidBody>(groundInfo);
        world.addRigidBody(ground.get(), 1 << GROUND_LAYER, -1);
        blocks.resize(BLOCKS);
        btVector3 inertia;
        sleepingShape.calculateLocalInertia(BLOCK_MASS, inertia);
        for (int i = 0; i < BLOCKS; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(BLOCK_MASS, nullptr, &sleepingShape, inertia);
            const Vec3 p = BlockStart(i);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            blocks[i].body = std::make_unique<btRigidBody>(info);
            btRigidBody& body = *blocks[i].body;
            // Zero factors cancel linear and angular motion, the counterpart of FREEZE_ALL, while
            // the body stays dynamic.
            body.setLinearFactor(btVector3(0, 0, 0));
            body.setAngularFactor(btVector3(0, 0, 0));
            world.addRigidBody(&body, 1 << BLOCK_LAYER, -1);
            body.setActivationState(ISLAND_SLEEPING);
        }
    }

    // Bodies must leave the world here, because `blocks` and `ground` are destroyed before
    // `world`, whose own destructor still visits the objects left in it.
    ~PlainHeap() {
        for (PlainBlock& block : blocks)
            if (!block.removed) world.removeRigidBody(block.body.get());
        world.removeRigidBody(ground.get());
    }

    // One physics step with the same order as the frame loop: block rules, the step, trigger changes.
    void Step(int step, Tally& tally) {
        // Blocks read where the opening was after the last step, as they do in the frame loop.
        const Vec3 o = HolePosition(step - 1);
        for (PlainBlock& block : blocks) {
            if (block.removed) continue;
            btRigidBody& body = *block.body;
            if (!block.awoken) {
                if (body.isActive() && !block.forcedToSleep) {
                    body.setLinearVelocity(btVector3(0, 0, 0));
                    body.setAngularVelocity(btVector3(0, 0, 0));
                    body.setActivationState(ISLAND_SLEEPING);
                    block.forcedToSleep = true;
                }
                continue;
            }
            if (block.destroyed) {
                world.removeRigidBody(&body);
                block.removed = true;
                continue;
            }
            const btVector3& origin = body.getWorldTransform().getOrigin();
            const Vec3 p(origin.x(), origin.y(), origin.z());
            if (block.gravity) {
                // Pull returns an acceleration and Bullet wants a force, hence the division by
                // inverse mass. Only awoken blocks get here, so the inverse mass isn't zero. World
                // gravity of -9.81 comes on top.
                const Vec3 a = Pull(o, p, block.inHole, block.overHole) / body.getInvMass();
                body.applyCentralForce(btVector3(a.x, a.y, a.z));
                body.activate(true);
            }
            if (p.y + 0.5f < DESTROY_THRESHOLD) {
                block.destroyed = true;
                ++tally.swallowed;
            }
        }
        // Zero substeps makes Bullet advance exactly once by STEP, without accumulating time or
        // interpolating.
        world.stepSimulation(STEP, 0, STEP);
        // The opening's three volumes, tested on each block's footprint.
        const Vec3 after = HolePosition(step);
        for (PlainBlock& block : blocks) {
            if (block.removed) continue;
            const btVector3& origin = block.body->getWorldTransform().getOrigin();
            const Vec3 p(origin.x(), origin.y(), origin.z());
            const float half = block.awoken ? 0.5f : SLEEPING_SIZE * 0.5f;
            // Distance from the opening's centre to the nearest point of the block's square,
            // ignoring rotation. An awoken block 3 m away along x gives 3 - 0.5 = 2.5: outside
            // HOLE_RADIUS, since the test is strict, but inside GRAVITY_RADIUS.
            const float dx = std::max(std::abs(p.x - after.x) - half, 0.0f);
            const float dz = std::max(std::abs(p.z - after.z) - half, 0.0f);
            const float distance = std::sqrt(dx * dx + dz * dz);
            const bool level = std::abs(p.y) < TRIGGER_HEIGHT * 0.5f;
            const bool inHole = level && distance < IN_HOLE_RADIUS;
            const bool overHole = level && distance < HOLE_RADIUS;
            const bool gravity = level && distance < GRAVITY_RADIUS;
            // Must come before the wake below, as Wake picks the layer from `block.inHole`.
            if (inHole && !block.inHole) {
                SetLayer(block, IN_HOLE_LAYER);
                block.inHole = true;
            } else if (!inHole && block.inHole && p.y > IN_HOLE_THRESHOLD) {
                SetLayer(block, BLOCK_LAYER);  // one that sank lower keeps falling on the in-hole layer
                block.inHole = false;
            }
            // Needs the old `overHole`, so the flag is updated only afterwards. A block that
            // enters once the limit is reached stays frozen.
            if (overHole && !block.overHole && !block.awoken && tally.woken < WOKEN_LIMIT) Wake(block, tally);
            block.overHole = overHole;
            block.gravity = gravity;
        }
    }

private:
    // Bullet takes the group and mask when a body is added, so changing them means removing and
    // adding it again. The in-hole mask clears only the ground's bit. Activation also rouses a
    // block that is still frozen; the next Step puts it back to sleep if that hasn't been done
    // before.
    void SetLayer(PlainBlock& block, int layer) {
        world.removeRigidBody(block.body.get());
        const int mask = layer == IN_HOLE_LAYER ? ~(1 << GROUND_LAYER) : -1;
        world.addRigidBody(block.body.get(), 1 << layer, mask);
        block.body->activate(true);
    }

    // The body is out of the world while its shape and mass change, so no contacts of the smaller
    // box are carried over. The cube has a volume of 1, so DENSITY serves directly as the mass: 1
    // instead of 10000.
    void Wake(PlainBlock& block, Tally& tally) {
        block.awoken = true;
        ++tally.woken;
        btRigidBody& body = *block.body;
        world.removeRigidBody(&body);
        body.setCollisionShape(&fullShape);
        btVector3 inertia;
        fullShape.calculateLocalInertia(DENSITY, inertia);
        body.setMassProps(DENSITY, inertia);
        body.updateInertiaTensor();
        body.setLinearFactor(btVector3(1, 1, 1));
        body.setAngularFactor(btVector3(1, 1, 1));
        const int layer = block.inHole ? IN_HOLE_LAYER : BLOCK_LAYER;
        world.addRigidBody(&body, 1 << layer, layer == IN_HOLE_LAYER ? ~(1 << GROUND_LAYER) : -1);
        body.activate(true);
    }

    // Order matters: the world is built from pointers to the four members above it, so they must
    // be constructed before it and destroyed after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape groundShape;
    btBoxShape sleepingShape;
    btBoxShape fullShape;
    std::unique_ptr<btRigidBody> ground;
    std::vector<PlainBlock> blocks;
};

bench::Timing RunPlainBullet(Tally& tally) {
    PlainHeap heap;
    // Steps -5 to -1 go untimed and the timed ones start at 0, the same numbering as HoleMover.
    for (int step = -WARMUP_STEPS; step < 0; ++step) heap.Step(step, tally);
    int step = 0;
    return bench::Measure(MEASURED_STEPS, [&] { heap.Step(step++, tally); });
}

}  // namespace

// Runs the two versions one after the other, each with its own tally, and reports their timings
// side by side. The woken and swallowed counts show whether both did comparable work; if they
// drift far apart, the times no longer compare like with like.
BENCH_SCENARIO("physics-heap",
               "2,500 sleeping blocks, 300 woken and pulled into a moving opening; ms per physics step") {
    Tally ours, plain;
    const bench::Timing layer = RunOurLayer(ours);
    const bench::Timing baseline = RunPlainBullet(plain);
    bench::Figures f;
    f["blocks"] = BLOCKS;
    f["p50_ms"] = layer.p50;
    f["p99_ms"] = layer.p99;
    f["baseline_p50_ms"] = baseline.p50;
    f["baseline_p99_ms"] = baseline.p99;
    f["woken"] = ours.woken;
    f["baseline_woken"] = plain.woken;
    f["swallowed"] = ours.swallowed;
    f["baseline_swallowed"] = plain.swallowed;
    return f;
}
