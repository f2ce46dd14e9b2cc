// Rigid bodies, colliders, triggers, layers and queries, driven through the real frame loop.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// A frame is shorter than a physics step of 0.02 s, so some frames run no step at all: six frames
// last 0.1 s and hold five steps.
constexpr float FRAME = 1.0f / 60.0f;
// Blocks stand one unit apart, so this size leaves a gap of two contact offsets plus 0.01 between
// neighbours. Their contact margins therefore don't meet, and waking or moving one block creates
// no contact with the next.
constexpr float SLEEPING_BLOCK_SIZE = 1.0f - 2.0f * PhysicsWorld::DEFAULT_CONTACT_OFFSET - 0.01f;
constexpr int GROUND_LAYER = 0;
constexpr int BLOCK_LAYER = 9;
constexpr int IN_HOLE_LAYER = 10;
constexpr int LETHAL_LAYER = 15;

// Records trigger callbacks as "<own object> enter|exit <other collider's object>".
class TriggerLog : public Component {
public:
    // Keeps a reference to the caller's vector, which must outlive the component. Several logs can
    // share one vector, and that is how the tests check the order of callbacks across objects.
    explicit TriggerLog(std::vector<std::string>& log) : log(log) {}

protected:
    void OnTriggerEnter(Collider& other) override { log.push_back(GetName() + " enter " + other.GetName()); }
    void OnTriggerExit(Collider& other) override { log.push_back(GetName() + " exit " + other.GetName()); }

private:
    std::vector<std::string>& log;
};

// Moves a kinematic body by a fixed offset every physics step.
class Mover : public Component {
public:
    Mover(Rigidbody& body, Vec3 stepOffset) : body(body), stepOffset(stepOffset) {}

protected:
    // Starts from the body's simulated position, not from its transform. An interpolated transform
    // trails the simulation, so adding the offset to it would lose part of each step.
    void FixedUpdate() override { body.MovePosition(body.GetPosition() + stepOffset); }

private:
    Rigidbody& body;
    Vec3 stepOffset;
};

// Runs `action` once, in the Update of the next frame: after that frame's physics step and before
// its destroyed objects are released, so whatever it queues is still queued when they go.
class RunInUpdate : public Component {
public:
    explicit RunInUpdate(std::function<void()> action) : action(std::move(action)) {}

protected:
    void Update() override {
        // The exchange empties `action` before the old function is called, so later frames find
        // nothing to run. The function taken out lives until the call has ended, even though the
        // member is already null.
        if (action) std::exchange(action, nullptr)();
    }

private:
    std::function<void()> action;
};

// A loose pile of boxes tumbling onto the ground, built within one frame; with `destroyDoomed`, every
// third box is made too and destroyed in the same frame, before it ever reaches the simulation.
// Returns where the others lie after a second of falling.
std::vector<Vec3> TumbledPile(bool destroyDoomed) {
    // The pile gets a world of its own, so two calls share no state and their results can be
    // compared bit for bit.
    World world;
    world.RegisterScene("Test", [](Scene&) {});
    world.LoadScene("Test");
    SceneObject& ground = world.CreateObject("Ground");
    ground.GetTransform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground.AddComponent<BoxCollider>(Vec3(40.0f, 1.0f, 40.0f));
    std::vector<Rigidbody*> kept;
    // The lambda captures `world` and `kept` by reference. That holds because it runs inside the
    // RunFrame calls below, while both are still alive. The boxes are made after that frame's
    // physics step, so they wait together for the next one.
    world.CreateObject("Builder").AddComponent<RunInUpdate>([&] {
        constexpr int BOXES = 150;  // more than a flush adds in queue order
        for (int i = 0; i < BOXES; ++i) {
            // Picks boxes 1, 4, 7 and so on up to 148: 50 of the 150 are doomed and 100 are kept.
            const bool doomed = i % 3 == 1;
            // Skips the box but not its index. Position, rotation and name all come from `i`, so
            // the kept boxes start out identical whether or not the doomed ones are made.
            if (doomed && !destroyDoomed) continue;
            SceneObject& box = world.CreateObject("Box" + std::to_string(i));
            // The divisions on `i` are integer ones: five boxes to a row, a new row 0.6 higher,
            // and a sideways shift after 25 boxes. Box 27 lands at x = 2 * 0.7 + 1 * 0.11 = 1.51,
            // y = 0.5 + 5 * 0.6 = 3.5, z = 0.
            box.GetTransform().SetPosition(
                Vec3(float(i % 5) * 0.7f + float(i / 25) * 0.11f, 0.5f + float(i / 5) * 0.6f, float(i % 3) * 0.2f));
            box.GetTransform().SetRotation(glm::angleAxis(float(i) * 0.3f, glm::normalize(Vec3(1.0f, 2.0f, 0.5f))));
            box.AddComponent<BoxCollider>(Vec3(0.5f));
            Rigidbody& body = *box.AddComponent<Rigidbody>();
            if (doomed)
                world.Destroy(&box);
            else
                kept.push_back(&body);
        }
    });
    // The first frame builds the pile after its physics has run; the other 60 give the second of
    // falling.
    for (int i = 0; i < 61; ++i) world.RunFrame(FRAME);
    std::vector<Vec3> positions;
    // Doomed bodies were kept out of `kept`, so no pointer here refers to a destroyed object. The
    // order is that of creation, which lets two runs be compared index by index.
    for (const Rigidbody* body : kept) positions.push_back(body->GetTransform().GetPosition());
    return positions;
}

// Gives each test a fresh world with an empty scene, plus helpers that build objects and advance
// time. Use Frames when elapsed time matters and Steps when the exact number of physics steps
// does.
class PhysicsTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the world, whose teardown may still record
    World world;
    // Initialised from `world`, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    PhysicsWorld& physics = world.GetExtension<PhysicsWorld>();

    void SetUp() override {
        world.RegisterScene("Test", [](Scene&) {});
        world.LoadScene("Test");
    }

    // Advances time by `count` sixtieths of a second. The number of physics steps follows from the
    // time: 30 frames make 0.5 s, or 25 steps.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }

    // Runs frames until exactly `count` more physics steps have run (a 1/60 s frame holds one at most).
    void Steps(int count) {
        // The target is an absolute step count, so time left over from earlier frames can't cause
        // an extra step: with 7 steps done, Steps(5) stops at 12 however many frames that takes.
        const int target = world.GetTime().fixedStepCount + count;
        while (world.GetTime().fixedStepCount < target) world.RunFrame(FRAME);
    }

    // Places the object and sets its layer before returning it, so the colliders and bodies that
    // the other helpers add start on an object already in its place and layer.
    SceneObject& Object(const std::string& name, Vec3 position, int layer = 0) {
        SceneObject& object = world.CreateObject(name);
        object.GetTransform().SetPosition(position);
        object.SetLayer(layer);
        return object;
    }

    // A static collider with no body.
    BoxCollider& StaticBox(const std::string& name, Vec3 position, Vec3 size, int layer = GROUND_LAYER) {
        return *Object(name, position, layer).AddComponent<BoxCollider>(size);
    }

    // A box that gravity and forces can move, unless the test makes it kinematic or freezes it.
    // The collider goes on before the body, and the default layer is the block layer, not the
    // ground's.
    Rigidbody& Body(const std::string& name, Vec3 position, Vec3 size = Vec3(1.0f), int layer = BLOCK_LAYER) {
        SceneObject& object = Object(name, position, layer);
        object.AddComponent<BoxCollider>(size);
        return *object.AddComponent<Rigidbody>();
    }

    // A block as a level holds it before the hole reaches it: frozen, asleep, heavy, a hair small.
    Rigidbody& SleepingBlock(const std::string& name, Vec3 position, int layer = BLOCK_LAYER) {
        // The mass is set after the body is put to sleep, and the tests still expect to find it
        // sleeping with a mass of 10000. Waking it for a fall means undoing the constraints, the
        // size and the mass.
        Rigidbody& body = Body(name, position, Vec3(SLEEPING_BLOCK_SIZE), layer);
        body.SetConstraints(RigidbodyConstraints::FREEZE_ALL);
        body.Sleep();
        body.SetMass(10000.0f);
        return body;
    }

    // Reads the transform, which is what the rest of the engine sees. For an interpolated body
    // this can differ from Rigidbody::GetPosition, which gives the simulated pose.
    Vec3 PositionOf(const Rigidbody& body) const { return body.GetTransform().GetPosition(); }
};

// Two bodies enter the gate in the same step and leave it in the same step, so the log shows the
// order between pairs as well as within one. A third body flies the same way on a layer that
// ignores the gate's.
TEST_F(PhysicsTest, TriggersReportEnterAndExitToBothObjectsInCreationOrderAndHonourLayers) {
    physics.SetGravity(Vec3(0.0f));
    constexpr int GHOST_LAYER = 8;
    physics.SetLayerCollision(GHOST_LAYER, GROUND_LAYER, false);
    BoxCollider& gate = StaticBox("Gate", Vec3(0.0f), Vec3(2.0f));
    gate.SetTrigger(true);
    gate.GetSceneObject().AddComponent<TriggerLog>(log);
    // Both bodies overlap the gate while x lies between -1.25 and 1.25. From -3 at 5 m/s they
    // enter after 0.35 s, stand at -0.5 after 25 steps, and are out after 0.85 s. Their z offsets
    // keep them clear of each other and of the ghost between them.
    for (auto [name, z] : {std::pair{"A", -0.6f}, std::pair{"B", 0.6f}}) {
        Rigidbody& body = Body(name, Vec3(-3.0f, 0.0f, z), Vec3(0.5f), GROUND_LAYER);
        body.SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
        body.GetSceneObject().AddComponent<TriggerLog>(log);
    }
    Rigidbody& ghost = Body("Ghost", Vec3(-3.0f, 0.0f, 0.0f), Vec3(0.5f), GHOST_LAYER);
    ghost.SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
    ghost.GetSceneObject().AddComponent<TriggerLog>(log);

    Frames(30);  // 25 steps: A and B are inside the gate
    // The gate was created before the bodies, so it is told first in each pair, and A's pair comes
    // before B's.
    EXPECT_EQ(log, (std::vector<std::string>{"Gate enter A", "A enter Gate", "Gate enter B", "B enter Gate"}));
    log.clear();
    Frames(60);  // through and out on the other side
    EXPECT_EQ(log, (std::vector<std::string>{"Gate exit A", "A exit Gate", "Gate exit B", "B exit Gate"}));
    EXPECT_GT(PositionOf(ghost).x, 2.0f) << "the ghost passed through the gate without a word";
}

// Wakes one of two parked blocks and lets it drop through the ground's layer, then drives a loose
// block into the other. The parked one must keep its exact pose, mass and sleep through both.
TEST_F(PhysicsTest, FrozenSleepingBlockStaysPutWhileItsNeighbourFallsAndCantBeShoved) {
    physics.SetLayerCollision(IN_HOLE_LAYER, GROUND_LAYER, false);
    StaticBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    Rigidbody& falling = SleepingBlock("Falling", Vec3(0.0f, 0.5f, 0.0f));
    Rigidbody& neighbour = SleepingBlock("Neighbour", Vec3(1.0f, 0.5f, 0.0f));
    Frames(10);
    EXPECT_TRUE(falling.IsSleeping());
    // Compared exactly, not within a tolerance: a sleeping body isn't integrated, so not even
    // rounding may shift it.
    EXPECT_EQ(PositionOf(falling), Vec3(0.0f, 0.5f, 0.0f));

    // Woken the way the hole wakes a block: free, full size, its own density, over the opening.
    falling.SetConstraints(RigidbodyConstraints::NONE);
    // The full size is set before the density, so that density 1 over a volume of 1 gives the mass
    // of 1 expected below. The shrunken block would have weighed less.
    falling.GetComponent<BoxCollider>()->SetSize(Vec3(1.0f));
    falling.SetDensity(1.0f);
    falling.GetSceneObject().SetLayer(IN_HOLE_LAYER);
    EXPECT_FALSE(falling.IsSleeping());
    EXPECT_FLOAT_EQ(falling.GetMass(), 1.0f);
    // A loose block slides into the neighbour from the other side.
    Rigidbody& slider = Body("Slider", Vec3(3.0f, 0.5f, 0.0f));
    // Left alone, the slider would cover about 4 m in these 40 frames and end near x = -1. The
    // neighbour's near face lies just short of 1.5, so a unit box stopped by it rests just short
    // of 2, hence the limit of 1.9.
    slider.SetVelocity(Vec3(-6.0f, 0.0f, 0.0f));
    Frames(40);

    EXPECT_LT(PositionOf(falling).y, -1.0f);
    EXPECT_LT(falling.GetVelocity().y, 0.0f);
    EXPECT_EQ(PositionOf(neighbour), Vec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(neighbour.GetTransform().GetRotation(), QUAT_IDENTITY);
    EXPECT_TRUE(neighbour.IsSleeping());
    EXPECT_FLOAT_EQ(neighbour.GetMass(), 10000.0f);
    EXPECT_EQ(neighbour.GetVelocity(), Vec3(0.0f));
    EXPECT_GT(PositionOf(slider).x, 1.9f) << "the slider stopped at the neighbour";
}

// Stacks a trigger, a lethal block and a normal block on one vertical line, at y = 3, 1 and -1.
// Which one a downward ray reports then depends on the mask and on the trigger flag alone.
TEST_F(PhysicsTest, RaycastAndOverlapBoxSeeOnlyTheirLayersAndNameTheColliderHit) {
    constexpr uint32_t CUBE_LAYER_MASK = (1u << BLOCK_LAYER) | (1u << IN_HOLE_LAYER);
    Rigidbody& lethal = SleepingBlock("Lethal", Vec3(0.0f, 1.0f, 0.0f), LETHAL_LAYER);
    Rigidbody& block = SleepingBlock("Block", Vec3(0.0f, -1.0f, 0.0f), BLOCK_LAYER);
    BoxCollider& sensor = StaticBox("Sensor", Vec3(0.0f, 3.0f, 0.0f), Vec3(1.0f), BLOCK_LAYER);
    sensor.SetTrigger(true);
    // One body, two colliders on child objects: hits name the child they met.
    SceneObject& pair = Object("Pair", Vec3(5.0f, 0.0f, 0.0f), BLOCK_LAYER);
    // Kinematic, so gravity doesn't pull the pair away. Its children have colliders but no bodies
    // of their own and belong to this one.
    pair.AddComponent<Rigidbody>()->SetKinematic(true);
    for (auto [name, x] : {std::pair{"Left", -1.0f}, std::pair{"Right", 1.0f}}) {
        SceneObject& child = world.CreateObject(name, &pair);
        child.GetTransform().SetLocalPosition(Vec3(x, 0.0f, 0.0f));
        child.SetLayer(BLOCK_LAYER);
        child.AddComponent<BoxCollider>(Vec3(1.0f));
    }

    // Queries see new colliders before any step.
    RaycastHit hit;
    const Vec3 down(0.0f, -1.0f, 0.0f);
    // The ray passes two nearer colliders: the sensor because it is a trigger, the lethal block
    // because its layer isn't in the mask.
    ASSERT_TRUE(physics.Raycast(Vec3(0.0f, 10.0f, 0.0f), down, hit, 200.0f, CUBE_LAYER_MASK));
    EXPECT_EQ(hit.collider, block.GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.y, -1.0f + SLEEPING_BLOCK_SIZE / 2, 1e-4f);
    // From y = 10 down to the top face at -1 + size / 2 makes 11 - size / 2.
    EXPECT_NEAR(hit.distance, 11.0f - SLEEPING_BLOCK_SIZE / 2, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

    ASSERT_TRUE(physics.Raycast(Vec3(0.0f, 10.0f, 0.0f), down, hit));
    EXPECT_EQ(hit.collider, lethal.GetComponent<BoxCollider>()) << "triggers are skipped unless asked for";
    ASSERT_TRUE(physics.Raycast(Vec3(0.0f, 10.0f, 0.0f), down, hit, 200.0f, CUBE_LAYER_MASK, true));
    EXPECT_EQ(hit.collider, &sensor);
    // Five units from y = 10 end at y = 5, above everything in the stack.
    EXPECT_FALSE(physics.Raycast(Vec3(0.0f, 10.0f, 0.0f), down, hit, 5.0f, CUBE_LAYER_MASK));
    // The pair stands at x = 5 and the right child one unit further, so a ray at x = 6 meets that
    // child alone. The name returned is the child's, not that of the object with the body.
    ASSERT_TRUE(physics.Raycast(Vec3(6.0f, 10.0f, 0.0f), down, hit));
    EXPECT_EQ(hit.collider->GetName(), "Right");

    std::array<Collider*, 4> results{};
    // The second argument holds half extents: this box spans y from -2 to 2. It covers both blocks
    // and ends below the sensor, whose lower face is at 2.5.
    EXPECT_EQ(physics.OverlapBox(Vec3(0.0f), Vec3(0.5f, 2.0f, 0.5f), results, QUAT_IDENTITY, CUBE_LAYER_MASK), 1);
    EXPECT_EQ(results[0], block.GetComponent<BoxCollider>());
    EXPECT_EQ(physics.OverlapBox(Vec3(0.0f), Vec3(0.5f, 2.0f, 0.5f), results), 2);
    EXPECT_EQ(results[0], lethal.GetComponent<BoxCollider>()) << "results come in creation order";
    EXPECT_EQ(results[1], block.GetComponent<BoxCollider>());
    std::array<Collider*, 1> one{};
    EXPECT_EQ(physics.OverlapBox(Vec3(0.0f), Vec3(0.5f, 2.0f, 0.5f), one), 1) << "a full buffer stops the count";
    // Nothing sits on the block: the small box above its top face is empty.
    EXPECT_EQ(physics.OverlapBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0449f), results, QUAT_IDENTITY, CUBE_LAYER_MASK), 0);
    // A box turned 45 degrees reaches the left child's corner only.
    const Quat turned = glm::angleAxis(glm::radians(45.0f), Vec3(0.0f, 1.0f, 0.0f));
    // Turned, the box reaches 0.5 * sqrt(2) = 0.707 from its centre, to x = 3.707, past the left
    // child's face at 3.5. Unturned it would end exactly at that face.
    EXPECT_EQ(physics.OverlapBox(Vec3(3.0f, 0.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f), results, turned), 1);
    EXPECT_EQ(results[0]->GetName(), "Left");
}

// Compares the two ways of leaving the world. Deactivating a body inside a trigger reports an exit
// at the next step and can be undone; destroying it reports nothing.
TEST_F(PhysicsTest, DeactivatedObjectsLeaveTheWorldAndComeBackInPlaceAtRest) {
    physics.SetGravity(Vec3(0.0f));
    BoxCollider& zone = StaticBox("Zone", Vec3(0.0f), Vec3(4.0f));
    zone.SetTrigger(true);
    zone.GetSceneObject().AddComponent<TriggerLog>(log);
    Rigidbody& crate = Body("Crate", Vec3(1.0f, 0.0f, 0.0f));
    SceneObject& shelf = StaticBox("Shelf", Vec3(4.0f, -5.0f, 0.0f), Vec3(2.0f, 1.0f, 2.0f)).GetSceneObject();
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Crate"}));
    RaycastHit hit;
    const Vec3 down(0.0f, -1.0f, 0.0f);

    log.clear();
    // The velocity is set just before the crate is switched off, so that finding it at zero
    // afterwards shows it was dropped and not merely never there.
    crate.SetVelocity(Vec3(3.0f, 0.0f, 0.0f));
    crate.GetSceneObject().SetActive(false);
    shelf.SetActive(false);
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone exit Crate"}));
    // The crate at x = 1 and the shelf at x = 4 stand apart, so either ray could only have hit its
    // own target. The zone around the crate is a trigger and doesn't count.
    EXPECT_FALSE(physics.Raycast(Vec3(1.0f, 10.0f, 0.0f), down, hit));
    EXPECT_FALSE(physics.Raycast(Vec3(4.0f, 10.0f, 0.0f), down, hit));

    log.clear();
    crate.GetSceneObject().SetActive(true);
    shelf.SetActive(true);
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Crate"}));
    // The step after reactivation has already run, so an unchanged position also shows that the
    // old velocity of 3 m/s didn't act in it.
    EXPECT_EQ(PositionOf(crate), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(crate.GetVelocity(), Vec3(0.0f)) << "a body comes back at rest";
    ASSERT_TRUE(physics.Raycast(Vec3(1.0f, 10.0f, 0.0f), down, hit));
    EXPECT_EQ(hit.collider, crate.GetComponent<BoxCollider>());
    ASSERT_TRUE(physics.Raycast(Vec3(4.0f, 10.0f, 0.0f), down, hit));
    EXPECT_EQ(hit.collider->GetName(), "Shelf");

    // Destroyed ones leave for good, without a last callback.
    log.clear();
    world.Destroy(&crate.GetSceneObject());
    Steps(2);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(physics.Raycast(Vec3(1.0f, 10.0f, 0.0f), down, hit));
}

// Sweeps a kinematic trigger past two sleeping, frozen bodies. Callbacks go to the object that has
// the body, while the collider passed along names the object it sits on, which is why the log
// mixes "Hole" with "HoleTrigger" and "Gem" with "Model".
TEST_F(PhysicsTest, KinematicTriggerMovedByMovePositionReportsEnterAndExitAndWakesNothing) {
    SceneObject& hole = Object("Hole", Vec3(-4.0f, 0.0f, 0.0f), 3);
    Rigidbody& holeBody = *hole.AddComponent<Rigidbody>();
    holeBody.SetKinematic(true);
    // With interpolation on, the transform shows a pose between simulated ones, so transform and
    // body position differ here and are checked against each other below.
    holeBody.SetInterpolation(RigidbodyInterpolation::INTERPOLATE);
    hole.AddComponent<TriggerLog>(log);
    SceneObject& trigger = world.CreateObject("HoleTrigger", &hole);
    trigger.SetLayer(3);
    trigger.AddComponent<CapsuleCollider>(1.0f, 4.0f)->SetTrigger(true);
    constexpr float STEP = 0.2f;
    // Moves the hole from x = -4 by 0.2 per step, or 10 m/s at 50 steps a second.
    hole.AddComponent<Mover>(holeBody, Vec3(STEP, 0.0f, 0.0f));
    Rigidbody& cube = SleepingBlock("Cube", Vec3(0.0f, 0.5f, 0.0f));
    cube.GetSceneObject().AddComponent<TriggerLog>(log);
    // A gem's collider sits on its child "Model"; the body's own object hears of it too.
    SceneObject& gem = Object("Gem", Vec3(0.0f, 0.5f, -1.2f), BLOCK_LAYER);
    SceneObject& model = world.CreateObject("Model", &gem);
    model.SetLayer(BLOCK_LAYER);
    model.AddComponent<BoxCollider>(Vec3(SLEEPING_BLOCK_SIZE));
    Rigidbody& gemBody = *gem.AddComponent<Rigidbody>();
    gemBody.SetConstraints(RigidbodyConstraints::FREEZE_ALL);
    gemBody.Sleep();
    gem.AddComponent<TriggerLog>(log);

    // The hole moves 10 m/s; its rim reaches the cube after 13 steps, the gem after 15.
    Frames(10);
    EXPECT_TRUE(log.empty());
    // The interpolated transform trails the simulated pose by less than one step.
    const float shown = hole.GetTransform().GetPosition().x;
    EXPECT_LE(shown, holeBody.GetPosition().x + 1e-4f);
    EXPECT_GE(shown, holeBody.GetPosition().x - STEP - 1e-4f);

    Frames(12);
    // After 22 frames, or 18 steps, the hole stands at x = -0.4 and overlaps both. The cube comes
    // first because it lies on the hole's path, while the gem, 1.2 to the side, meets a narrower
    // part of the round rim.
    EXPECT_EQ(log, (std::vector<std::string>{"Hole enter Cube", "Cube enter HoleTrigger", "Hole enter Model",
                                             "Gem enter HoleTrigger"}));
    log.clear();
    Frames(40);
    // The exits come in the opposite order for the same reason: the rim is narrower at the gem's
    // side, so its trailing edge clears the gem before the cube.
    EXPECT_EQ(log, (std::vector<std::string>{"Hole exit Model", "Gem exit HoleTrigger", "Hole exit Cube",
                                             "Cube exit HoleTrigger"}));
    EXPECT_TRUE(cube.IsSleeping());
    EXPECT_TRUE(gemBody.IsSleeping());
    EXPECT_EQ(PositionOf(cube), Vec3(0.0f, 0.5f, 0.0f));
    EXPECT_GT(hole.GetTransform().GetPosition().x, 5.0f);
}

// A block rests on the ground until its layer is switched to one that ignores it. The change waits
// for the next step, both for queries and for contacts.
TEST_F(PhysicsTest, LayerChangeTakesEffectAtTheNextStep) {
    physics.SetLayerCollision(IN_HOLE_LAYER, GROUND_LAYER, false);
    StaticBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    Rigidbody& block = Body("Block", Vec3(0.0f, 0.5f, 0.0f));
    Frames(30);
    EXPECT_NEAR(PositionOf(block).y, 0.5f, 0.02f) << "resting on the ground";

    block.GetSceneObject().SetLayer(IN_HOLE_LAYER);
    RaycastHit hit;
    // The mask holds just the new layer, so a hit would mean that the change had already reached
    // the physics world.
    EXPECT_FALSE(physics.Raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 10.0f, 1u << IN_HOLE_LAYER))
        << "queries keep the old layer until the step";
    Steps(1);
    EXPECT_LT(block.GetVelocity().y, -0.1f) << "falling freely, about -0.2 after one step";
    EXPECT_TRUE(physics.Raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 10.0f, 1u << IN_HOLE_LAYER));
    Frames(30);
    EXPECT_LT(PositionOf(block).y, -0.5f) << "below the ground's top face";
}

// With detection off, the block must pass through solid ground and sit in a trigger unnoticed. The
// sensor log stays empty until detection is switched back on.
TEST_F(PhysicsTest, BodyThatDetectsNoCollisionsMeetsNothingUntilSwitchedBack) {
    StaticBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    Rigidbody& block = Body("Block", Vec3(0.0f, 0.5f, 0.0f));
    BoxCollider& sensor = StaticBox("Sensor", Vec3(3.0f, 0.5f, 0.0f), Vec3(1.0f), BLOCK_LAYER);
    sensor.SetTrigger(true);
    sensor.GetSceneObject().AddComponent<TriggerLog>(log);
    block.SetDetectCollisions(false);
    block.SetPosition(Vec3(3.0f, 0.5f, 0.0f));  // inside the sensor, above the ground
    // In 0.4 s the block falls about 0.8 m, from 0.5 to near -0.3. Its top is then still above 0,
    // the sensor's lower face, so the two overlap when detection returns and an enter is due.
    Steps(20);
    EXPECT_LT(PositionOf(block).y, 0.0f) << "sinking through the ground";
    EXPECT_TRUE(log.empty());
    block.SetDetectCollisions(true);
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Sensor enter Block"}));
}

// Checks the mass against the scaled volume for boxes and capsules, then the two refusals: a
// density with no collider to measure, and a negative mass.
TEST_F(PhysicsTest, MassComesFromDensityAndColliderVolume) {
    struct Case {
        const char* name;
        ColliderShape shape;
        Vec3 scale;
        float density;
        float mass;
    };
    const float pi = 3.14159265f;
    // The stretched box measures 2 x 0.5 x 1 = 1. A capsule's height includes its caps, so the
    // upright one is a cylinder of length 2 - 2 * 0.5 = 1 plus a sphere. The last one lies along
    // x: the larger scale across its axis, 2, doubles the radius to 1, and 3 - 2 * 1 leaves a
    // cylinder of length 1.
    const std::vector<Case> cases = {
        {"unit box", {ColliderShape::Kind::BOX, {}, Vec3(1.0f)}, Vec3(1.0f), 2.0f, 2.0f},
        {"stretched box", {ColliderShape::Kind::BOX, {}, Vec3(1.0f, 0.5f, 1.0f)}, Vec3(2.0f, 1.0f, 1.0f), 1.0f, 1.0f},
        {"upright capsule",
         {ColliderShape::Kind::CAPSULE, {}, {}, 0.5f, 2.0f, 1},
         Vec3(1.0f),
         1.0f,
         pi * 0.25f + 4.0f / 3.0f * pi * 0.125f},
        {"capsule widened across its axis",
         {ColliderShape::Kind::CAPSULE, {}, {}, 0.5f, 3.0f, 0},
         Vec3(1.0f, 2.0f, 1.0f),
         1.0f,
         pi * 1.0f * 1.0f + 4.0f / 3.0f * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the bodies are made at the origin and overlap. That doesn't matter, because this
        // test runs no frames and reads the mass straight after setting it.
        SceneObject& object = Object(c.name, Vec3(0.0f));
        object.GetTransform().SetLocalScale(c.scale);
        if (c.shape.kind == ColliderShape::Kind::BOX) {
            object.AddComponent<BoxCollider>(c.shape.size);
        } else {
            object.AddComponent<CapsuleCollider>(c.shape.radius, c.shape.height,
                                                 static_cast<CapsuleCollider::Direction>(c.shape.axis));
        }
        Rigidbody& body = *object.AddComponent<Rigidbody>();
        body.SetDensity(c.density);
        EXPECT_NEAR(body.GetMass(), c.mass, 1e-4f);
    }
    // Capturing starts after the table has run, so the counts below cover the bare body alone.
    // Both calls on it must leave the default mass untouched and log one message each.
    LogCapture capture;
    Rigidbody& bare = *Object("Bare", Vec3(0.0f)).AddComponent<Rigidbody>();
    bare.SetDensity(3.0f);
    bare.SetMass(-1.0f);
    EXPECT_FLOAT_EQ(bare.GetMass(), Rigidbody::DEFAULT_MASS);
    EXPECT_EQ(
        capture.Count(LogLevel::Warning, "SetDensity found no solid collider to measure; the mass stays as it was"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "A rigid body's mass must be positive, not -1.000000"), 1);
}

// One push of 10 units under four modes. FORCE and ACCELERATION act over one step of 0.02 s, the
// other two at once; FORCE and IMPULSE divide by the mass. With a mass of 2, FORCE gives 10 / 2 *
// 0.02 = 0.1 and IMPULSE gives 5.
TEST_F(PhysicsTest, ForceModesAndFrozenAxesShapeTheVelocity) {
    physics.SetGravity(Vec3(0.0f));
    struct Case {
        ForceMode mode;
        float mass;
        float expectedSpeed;  // after one step of a 10-unit push along x
    };
    const std::vector<Case> cases = {
        {ForceMode::ACCELERATION, 1.0f, 10.0f * Time::FIXED_DELTA_TIME},
        {ForceMode::ACCELERATION, 100.0f, 10.0f * Time::FIXED_DELTA_TIME},
        {ForceMode::VELOCITY_CHANGE, 100.0f, 10.0f},
        {ForceMode::FORCE, 2.0f, 5.0f * Time::FIXED_DELTA_TIME},
        {ForceMode::IMPULSE, 2.0f, 5.0f},
    };
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Three units between unit boxes, and no gravity, so no contact or fall alters the speeds.
        Rigidbody& body = Body("Body" + std::to_string(i), Vec3(0.0f, 0.0f, 3.0f * float(i)));
        body.SetMass(cases[i].mass);
        bodies.push_back(&body);
    }
    Rigidbody& frozen = Body("Frozen", Vec3(0.0f, 0.0f, -3.0f));
    frozen.SetConstraints(RigidbodyConstraints::FREEZE_POSITION_X | RigidbodyConstraints::FREEZE_ROTATION);
    Steps(1);
    for (size_t i = 0; i < cases.size(); ++i) bodies[i]->AddForce(Vec3(10.0f, 0.0f, 0.0f), cases[i].mode);
    frozen.AddForce(Vec3(10.0f, 0.0f, 10.0f), ForceMode::VELOCITY_CHANGE);
    // Exactly one step: the speeds expected from FORCE and ACCELERATION hold for a single step's
    // push.
    Steps(1);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(bodies[i]->GetVelocity().x, cases[i].expectedSpeed, 1e-4f) << i;
    // The frozen axis must read exactly zero, while z, which isn't constrained, takes the full
    // push.
    EXPECT_EQ(frozen.GetVelocity().x, 0.0f);
    EXPECT_NEAR(frozen.GetVelocity().z, 10.0f, 1e-4f);
    EXPECT_EQ(PositionOf(frozen).x, 0.0f);
}

// Contrasts two ways of moving a body. A write to its transform stays unseen by queries until a
// sync or step, while Rigidbody::SetPosition shows at once in both the body and the transform.
TEST_F(PhysicsTest, TransformSetDirectlyTeleportsTheBodyAtTheNextSync) {
    physics.SetGravity(Vec3(0.0f));
    Rigidbody& body = Body("Body", Vec3(0.0f));
    body.SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    Steps(5);
    body.GetTransform().SetPosition(Vec3(20.0f, 0.0f, 0.0f));
    RaycastHit hit;
    EXPECT_FALSE(physics.Raycast(Vec3(20.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit));
    physics.SyncTransforms();
    EXPECT_TRUE(physics.Raycast(Vec3(20.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit));
    Steps(1);
    // The one step adds 1 m/s * 0.02 s, so the body ends at 20.02: the teleport changed its place
    // but not its motion.
    EXPECT_NEAR(PositionOf(body).x, 20.0f + Time::FIXED_DELTA_TIME, 1e-4f) << "it keeps its velocity from there";

    body.SetPosition(Vec3(-5.0f, 1.0f, 0.0f));
    EXPECT_EQ(body.GetPosition(), Vec3(-5.0f, 1.0f, 0.0f));
    EXPECT_EQ(PositionOf(body), Vec3(-5.0f, 1.0f, 0.0f));
}

// Only moved objects are synced: a move must reach the world through any ancestor, a re-parent,
// a layer change, and a body carried by another body that the simulation itself moves.
TEST_F(PhysicsTest, MovesThroughAncestorsReparentingAndCarryingBodiesReachTheWorld) {
    physics.SetGravity(Vec3(0.0f));
    // Names the collider found in the column from 5 above `at` to 5 below it, or gives an empty
    // string when there is none. The mask lets a caller ask about a single layer.
    auto hitAt = [&](Vec3 at, uint32_t mask = ~0u) {
        RaycastHit hit;
        const bool found = physics.Raycast(at + Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), hit, 10.0f, mask);
        return found ? hit.collider->GetName() : std::string();
    };
    SceneObject& grandparent = Object("Grandparent", Vec3(0.0f));
    SceneObject& parent = Object("Parent", Vec3(0.0f));
    parent.SetParent(&grandparent);
    BoxCollider& wall = StaticBox("Wall", Vec3(0.0f), Vec3(1.0f));
    wall.GetSceneObject().SetParent(&parent);
    Rigidbody& block = SleepingBlock("Block", Vec3(0.0f, 0.0f, 10.0f));
    block.GetSceneObject().SetParent(&parent);
    Steps(1);
    ASSERT_EQ(hitAt(Vec3(0.0f)), "Wall");

    grandparent.GetTransform().SetLocalPosition(Vec3(30.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_EQ(hitAt(Vec3(30.0f, 0.0f, 0.0f)), "Wall") << "a grandparent's move carries the static collider";
    EXPECT_EQ(hitAt(Vec3(30.0f, 0.0f, 10.0f)), "Block") << "and the parked block";
    EXPECT_EQ(hitAt(Vec3(0.0f)), "");

    SceneObject& other = Object("Other", Vec3(-30.0f, 0.0f, 0.0f));
    // With `false` the wall keeps its local offset, which is zero, and so jumps to the new parent
    // at x = -30. Keeping its place would have left it at 30.
    wall.GetSceneObject().SetParent(&other, false);
    Steps(1);
    EXPECT_EQ(hitAt(Vec3(-30.0f, 0.0f, 0.0f)), "Wall") << "re-parenting without keeping the place moves it";
    other.GetTransform().SetLocalPosition(Vec3(-40.0f, 0.0f, 0.0f));
    // The former ancestor moves in the same step as the new parent. A stale link would drag the
    // wall along or lose the new parent's move; the block still hangs below the grandparent and
    // must follow it back.
    grandparent.GetTransform().SetLocalPosition(Vec3(0.0f));
    Steps(1);
    EXPECT_EQ(hitAt(Vec3(-40.0f, 0.0f, 0.0f)), "Wall") << "its new parent's moves reach it, the old one's don't";
    EXPECT_EQ(hitAt(Vec3(0.0f, 0.0f, 10.0f)), "Block");

    wall.GetSceneObject().SetLayer(BLOCK_LAYER);
    Steps(1);
    EXPECT_EQ(hitAt(Vec3(-40.0f, 0.0f, 0.0f), 1u << GROUND_LAYER), "") << "a layer change is seen too";
    EXPECT_EQ(hitAt(Vec3(-40.0f, 0.0f, 0.0f), 1u << BLOCK_LAYER), "Wall");

    // A parked block carried by a moving body: the simulation itself writes the carrier's transform.
    Rigidbody& carrier = Body("Carrier", Vec3(0.0f, 0.0f, -20.0f));
    carrier.SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
    Rigidbody& rider = SleepingBlock("Rider", Vec3(0.0f, 0.0f, -25.0f));
    // Here the world position is kept, so the rider stays 5 units from its carrier in z. It is
    // asleep and frozen, so it can end up at x = 10 only by following its parent.
    rider.GetSceneObject().SetParent(&carrier.GetSceneObject());
    Steps(50);  // one second: 10 m
    EXPECT_NEAR(PositionOf(carrier).x, 10.0f, 0.05f);
    EXPECT_EQ(hitAt(Vec3(10.0f, 0.0f, -25.0f)), "Rider") << "the rider's body follows its carrier";
}

// At 150 m/s a body covers 3 m per step. The discrete one goes from x = -2.5 to 0.5 and never
// overlaps the wall, which is 0.1 thick, at the end of a step.
TEST_F(PhysicsTest, ContinuousDetectionStopsAFastBodyAtAThinWall) {
    physics.SetGravity(Vec3(0.0f));
    StaticBox("Wall", Vec3(0.0f), Vec3(0.1f, 10.0f, 10.0f));
    Rigidbody& discrete = Body("Discrete", Vec3(-2.5f, 2.0f, 0.0f), Vec3(0.2f));
    Rigidbody& continuous = Body("Continuous", Vec3(-2.5f, -2.0f, 0.0f), Vec3(0.2f));
    continuous.SetCollisionDetectionMode(CollisionDetectionMode::CONTINUOUS_SPECULATIVE);
    for (Rigidbody* body : {&discrete, &continuous}) body->SetVelocity(Vec3(150.0f, 0.0f, 0.0f));
    // Three frames hold two steps. The second is needed: after one, the discrete body stands at
    // about 0.5 and wouldn't yet be past the limit below.
    Frames(3);
    EXPECT_GT(PositionOf(discrete).x, 0.5f) << "without a sweep it tunnels";
    EXPECT_LT(PositionOf(continuous).x, 0.0f);
}

// All three bodies overlap the gate in the first step, so three enters are due at once. The first
// one destroys the gate and Body0, and the callbacks still due for them must then be dropped.
TEST_F(PhysicsTest, TriggerCallbacksMayDestroyEitherObject) {
    // Destroys its own object and the other one on the first enter.
    class Destroyer : public Component {
    protected:
        void OnTriggerEnter(Collider& other) override {
            GetWorld().Destroy(&other.GetSceneObject());
            GetWorld().Destroy(&GetSceneObject());
        }
    };
    physics.SetGravity(Vec3(0.0f));
    BoxCollider& gate = StaticBox("Gate", Vec3(0.0f), Vec3(2.0f));
    gate.SetTrigger(true);
    // The destroyer is added before the gate's log. It hears of the enter first, and the log on
    // the same object must then stay silent.
    gate.GetSceneObject().AddComponent<Destroyer>();
    gate.GetSceneObject().AddComponent<TriggerLog>(log);
    for (int i = 0; i < 3; ++i) {
        Rigidbody& body = Body("Body" + std::to_string(i), Vec3(0.0f, 0.0f, float(i) * 0.3f - 0.3f), Vec3(0.2f));
        body.GetSceneObject().AddComponent<TriggerLog>(log);
    }
    Frames(5);
    EXPECT_TRUE(log.empty()) << "nothing more is said to or about destroyed objects";
    EXPECT_EQ(world.Find("Gate"), nullptr);
    EXPECT_EQ(world.Find("Body0"), nullptr);
    // Body1 survives because the gate was gone before its turn came, so no second enter ran the
    // destroyer.
    EXPECT_NE(world.Find("Body1"), nullptr);
}

// Covers destruction at two moments: before an object's first step, using the pile, and after a
// move that hasn't yet been passed on to the simulation.
TEST_F(PhysicsTest, ObjectsDestroyedWhileQueuedOrMovedLeaveTheRestAsIfTheyNeverWere) {
    // Destroyed before their first step, they change nothing: the others reach the simulation in
    // the same order and tumble the same way, to the last bit.
    const std::vector<Vec3> alone = TumbledPile(false);
    const std::vector<Vec3> amongDoomed = TumbledPile(true);
    ASSERT_EQ(alone.size(), amongDoomed.size());
    // Exact equality on floats is intended. A different order of adding the boxes would change how
    // contacts are solved, and the tumbling would magnify it.
    EXPECT_EQ(alone, amongDoomed);
    EXPECT_LT(alone.front().y, 1.0f) << "the pile fell";

    // Moved and destroyed in one frame: the next push skips it and still moves the others.
    Rigidbody& doomed = SleepingBlock("Doomed", Vec3(0.0f, 0.5f, 0.0f));
    Rigidbody& moved = SleepingBlock("Moved", Vec3(3.0f, 0.5f, 0.0f));
    BoxCollider& loose = StaticBox("Loose", Vec3(6.0f, 0.5f, 0.0f), Vec3(1.0f));
    BoxCollider& gone = StaticBox("Gone", Vec3(9.0f, 0.5f, 0.0f), Vec3(1.0f));
    // Brings all four into the simulation first, so that the moves below concern objects it
    // already holds.
    Steps(1);
    // The doomed pair, one with a body and one without, is moved before the other two, so the
    // entries to be skipped come ahead of those that must still be applied.
    world.CreateObject("Mover").AddComponent<RunInUpdate>([&] {
        doomed.GetTransform().SetPosition(Vec3(0.0f, 0.5f, 5.0f));
        gone.GetTransform().SetPosition(Vec3(9.0f, 0.5f, 5.0f));
        world.Destroy(&doomed.GetSceneObject());
        world.Destroy(&gone.GetSceneObject());
        moved.GetTransform().SetPosition(Vec3(3.0f, 0.5f, 5.0f));
        loose.GetTransform().SetPosition(Vec3(6.0f, 0.5f, 5.0f));
    });
    // Two steps, because the action runs after the physics of its frame: the first step may
    // already be over when the moves are made, and the second then carries them.
    Steps(2);
    RaycastHit hit;
    const Vec3 down(0.0f, -1.0f, 0.0f);
    // Tries the old and the new place of both destroyed objects, so neither a body left behind nor
    // one moved after its destruction goes unnoticed.
    for (float x : {0.0f, 9.0f})
        for (float z : {0.0f, 5.0f}) EXPECT_FALSE(physics.Raycast(Vec3(x, 10.0f, z), down, hit)) << x << ", " << z;
    ASSERT_TRUE(physics.Raycast(Vec3(3.0f, 10.0f, 5.0f), down, hit));
    EXPECT_EQ(hit.collider->GetName(), "Moved");
    ASSERT_TRUE(physics.Raycast(Vec3(6.0f, 10.0f, 5.0f), down, hit));
    EXPECT_EQ(hit.collider->GetName(), "Loose");
}

}  // namespace
