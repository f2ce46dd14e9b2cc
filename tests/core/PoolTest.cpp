/*
 * Checks the object pool by taking objects out and giving them back in a small running world.
 * Templates build objects that count their starts and recycles; the level pool creates some in
 * advance during loading, hands them to a level node and takes them back under its own node,
 * inactive. The tests follow an object through that cycle and compare parents, active flags,
 * counters and idle lists. Delayed returns need frames to be run, since the pool's update carries
 * them out. The last test uses a plain pool without a loading queue.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "src/core/LevelPool.h"
#include "src/core/ResourceManager.h"
#include "src/core/ReusableObject.h"

namespace blockfall {
namespace {

using engine::LogLevel;
using engine::SceneObject;
using engine::Vec3;

constexpr float FRAME = 1.0f / 60.0f;

// Counts the pool's calls: OnStart when an object is handed out, OnRecycle when it is returned. A
// reused object keeps its counters, so they also show that it is the same instance.
class CountingReusable : public ReusableObject {
public:
    int starts = 0;
    int recycles = 0;
    void OnStart() override { ++starts; }
    void OnRecycle() override { ++recycles; }
};

// Makes a template builder that puts a reusable component with this id on the root object. The id
// is copied into the builder because the template runs it again for each new object.
engine::Template::Builder WithId(std::string id) {
    return [id](SceneObject& root) { root.AddComponent<CountingReusable>()->id = id; };
}

// A start-up world: a loading queue, the level pool with its four entries (two gems made in
// advance), a level node to hand objects out to, and the loading queue run to the end.
class PoolTest : public ::testing::Test {
protected:
    PoolTest()
        : gem(world.CreateTemplate("Gem", WithId("gem"))),
          circle(world.CreateTemplate("GemPickupCircle", WithId("circle"))),
          key(world.CreateTemplate("Key", WithId("key"))),
          cube(world.CreateTemplate("Cube", WithId("cube"))) {
        resources = world.CreateObject("Managers").AddComponent<ResourceManager>();
        SceneObject& poolObject = world.CreateObject("LevelPool");
        pool = poolObject.AddComponent<LevelPool>();
        // Each entry is a template and the number to create in advance. The order is the index
        // order of GetPooledTemplate: 0 is the gem, 3 the cube. The list must be filled before the
        // first frame, when the pool starts.
        pool->pooledTemplates = {{&gem, 2}, {&circle, 0}, {&key, 0}, {&cube, 0}};
        level = &world.CreateObject("Level");

        world.RunFrame(FRAME);  // Start: the pool queues its step
        // Read between the pool's start and StartLoading, the only moment at which its step is
        // queued but has not yet run.
        queuedBeforeLoading = resources->QueuedStepNames();
        resources->StartLoading();
        // The limit keeps a stuck queue from hanging each test of the fixture; the loading test
        // asserts that the end was reached.
        for (int frame = 0; frame < 20 && !resources->IsLoadingDone(); ++frame) world.RunFrame(FRAME);
    }

    SceneObject& PoolNode() { return pool->GetSceneObject(); }
    // Dereferences without a check: the object must not be null and must come from a template made
    // with WithId.
    static CountingReusable& Reusable(SceneObject* object) { return *object->GetComponent<CountingReusable>(); }
    // A template the pool has no list for gives a null list, which counts as not holding the
    // object. The list stores handles, so the pointer is wrapped before it is compared.
    static bool Holds(const ObjectPool::ObjectList* list, SceneObject* object) {
        return list && std::find(list->begin(), list->end(), engine::Handle<SceneObject>(object)) != list->end();
    }

    // Declared before the world, so it is built first and destroyed last and catches messages from
    // the whole life of the world, loading included.
    engine::LogCapture log;
    // Must stay above the template references: members are initialised in the order of
    // declaration, and the constructor binds those references with calls on the world.
    engine::World world;
    engine::Template& gem;
    engine::Template& circle;
    engine::Template& key;
    engine::Template& cube;
    ResourceManager* resources = nullptr;
    LevelPool* pool = nullptr;
    SceneObject* level = nullptr;
    std::vector<std::string> queuedBeforeLoading;
};

TEST_F(PoolTest, LoadingStepPublishesInstanceAndPreCreatesEntries) {
    EXPECT_NE(std::find(queuedBeforeLoading.begin(), queuedBeforeLoading.end(), "LevelPool"),
              queuedBeforeLoading.end());
    ASSERT_TRUE(resources->IsLoadingDone());
    EXPECT_EQ(LevelPool::instance, pool);
    ASSERT_NE(pool->IdleObjects(&gem), nullptr);
    EXPECT_EQ(pool->IdleObjects(&gem)->size(), 2u);
    EXPECT_EQ(pool->IdleObjects(&cube), nullptr);  // poolSize 0 creates nothing
    // The two children are the two gems made in advance; the entries of size 0 added nothing. All
    // wait inactive under the pool's node.
    EXPECT_EQ(PoolNode().GetChildCount(), 2);
    for (const auto& child : PoolNode().Children()) EXPECT_FALSE(child->IsActiveSelf());
}

TEST_F(PoolTest, ReuseIsFirstInFirstOut) {
    SceneObject* first = pool->GetCube(level);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsActiveInHierarchy());
    EXPECT_EQ(first->GetParent(), level);
    EXPECT_EQ(Reusable(first).objectTemplate, &cube);
    EXPECT_EQ(Reusable(first).starts, 1);

    pool->Recycle(first);
    EXPECT_FALSE(first->IsActiveSelf());
    EXPECT_EQ(first->GetParent(), &PoolNode());
    EXPECT_EQ(Reusable(first).recycles, 1);

    // The returned block comes back first, then a new one is made.
    EXPECT_EQ(pool->GetCube(level), first);
    EXPECT_EQ(Reusable(first).starts, 2);
    SceneObject* second = pool->GetCube(level);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // Second is returned before first and comes out before it. A list that worked as a stack would
    // hand out first here.
    pool->Recycle(second);
    pool->Recycle(first);
    EXPECT_EQ(pool->GetCube(level), second);
    EXPECT_EQ(pool->GetCube(level), first);
}

TEST_F(PoolTest, HandOutAndReturnKeepLocalPlacementButResetRotation) {
    level->GetTransform().SetLocalPosition(Vec3(10, 0, 0));
    level->GetTransform().SetLocalEulerAngles(Vec3(0, 90, 0));
    SceneObject* block = pool->GetCube(level);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetTransform().GetLocalPosition(), Vec3(0.0f));
    // The local position stays zero, so under a level node at x = 10 the block stands at world x =
    // 10. Attaching it did not keep its old world position.
    EXPECT_NEAR(block->GetTransform().GetPosition().x, 10.0f, 1e-5f);

    block->GetTransform().SetLocalPosition(Vec3(3, 0, 0));
    block->GetTransform().SetLocalEulerAngles(Vec3(0, 45, 0));
    pool->Recycle(block);
    const engine::Quat rotation = block->GetTransform().GetRotation();
    // The absolute value is needed because q and -q are the same rotation; a w of 1 or -1 means no
    // rotation. Both the block's own 45 degrees and the level's 90 are gone.
    EXPECT_NEAR(std::abs(rotation.w), 1.0f, 1e-5f);
    // Position is the taker's business: it is not reset.
    SceneObject* again = pool->GetCube(level);
    ASSERT_EQ(again, block);
    EXPECT_EQ(again->GetTransform().GetLocalPosition(), Vec3(3, 0, 0));
}

// With four entries the valid indices are 0 to 3, so -1 and 4 are the nearest ones outside. They
// give null instead of reading past the list.
TEST_F(PoolTest, GetPooledTemplateOutsideTheEntriesGivesNothing) {
    EXPECT_EQ(pool->GetPooledTemplate(-1), nullptr);
    EXPECT_EQ(pool->GetPooledTemplate(4), nullptr);
    ASSERT_NE(pool->GetPooledTemplate(0), nullptr);
    EXPECT_EQ(pool->GetPooledTemplate(0)->objectTemplate, &gem);
    EXPECT_EQ(pool->GetPooledTemplate(3)->objectTemplate, &cube);
}

// Each named operation has to use its own entry. The template recorded on the object shows where
// it came from, so swapped entries would be noticed.
TEST_F(PoolTest, LevelPoolOperationsUseTheirEntries) {
    const std::vector<std::pair<SceneObject*, const engine::Template*>> handedOut{
        {pool->GetGem(level), &gem},
        {pool->GetGemPickupCircle(level), &circle},
        {pool->GetKey(level), &key},
        {pool->GetCube(level), &cube},
    };
    for (const auto& [object, expected] : handedOut) {
        ASSERT_NE(object, nullptr) << expected->GetName();
        EXPECT_EQ(Reusable(object).objectTemplate, expected) << expected->GetName();
    }
}

TEST_F(PoolTest, PreCreatingReusesIdleObjectsFirst) {
    SceneObject* a = pool->GetCube(level);
    SceneObject* b = pool->GetCube(level);
    pool->Recycle(a);
    pool->Recycle(b);
    // Taken after both cubes are back, so they are already counted: two gems and two cubes make 4.
    // The call below should bring that to 7.
    const int childrenBefore = PoolNode().GetChildCount();

    // The 5 is the number of idle objects wanted, not the number to add.
    pool->InitPoolForTemplate(&cube, 5);
    const ObjectPool::ObjectList* idle = pool->IdleObjects(&cube);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->size(), 5u);
    EXPECT_TRUE(Holds(idle, a));
    EXPECT_TRUE(Holds(idle, b));
    EXPECT_EQ(PoolNode().GetChildCount(), childrenBefore + 3);  // 2 reused, 3 created
}

TEST_F(PoolTest, TemplateWithoutReusableObjectIsReportedAndHandsOutNothing) {
    engine::Template& plain = world.CreateTemplate("Plain", [](SceneObject&) {});
    EXPECT_EQ(pool->GetObject(&plain, level), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Object \"Plain\" doesn't have a ReusableObject component."));
    EXPECT_NE(PoolNode().Find("Plain"), nullptr);  // the new object stays in the scene

    // The request above logged the same text, so the log is emptied before the next count.
    log.Clear();
    pool->InitPoolForTemplate(&plain, 3);
    // Three objects were asked for but one error is expected: the pool gives up on the template at
    // the first failure.
    EXPECT_EQ(log.Count(LogLevel::Error, "Object \"Plain\" doesn't have a ReusableObject component."), 1);
}

TEST_F(PoolTest, IdsShareTheTemplatesListsAndTheFirstTemplateKeepsAnId) {
    // Compares pointers, not contents: looking up by id and by template must reach the very same
    // list.
    EXPECT_EQ(pool->IdleObjects("gem"), pool->IdleObjects(&gem));

    // "cube" is not known until a cube was pre-created or returned.
    EXPECT_EQ(pool->GetObject("cube", level), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No pooled template has the id \"cube\""));
    SceneObject* block = pool->GetCube(level);
    pool->Recycle(block);
    EXPECT_EQ(pool->IdleObjects("cube"), pool->IdleObjects(&cube));
    EXPECT_EQ(pool->GetObject("cube", level), block);
    EXPECT_EQ(block->GetParent(), level);

    engine::Template& otherCube = world.CreateTemplate("OtherCube", WithId("cube"));
    // Gives OtherCube an idle object under the same id. If the id had moved to the newer template,
    // the request below would return that object and not one made from Cube.
    pool->InitPoolForTemplate(&otherCube, 1);
    SceneObject* byId = pool->GetObject("cube", level);  // the list is empty: made from the first template
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(Reusable(byId).objectTemplate, &cube);
}

TEST_F(PoolTest, OneObjectIsNeverHandedToTwoUsers) {
    SceneObject* block = pool->GetCube(level);
    pool->Recycle(block);
    // The second return has to be ignored with a warning. If the block went into the idle list
    // twice, the two requests below would give the same object to two users.
    pool->Recycle(block);
    EXPECT_FALSE(log.Messages(LogLevel::Warning).empty());
    EXPECT_EQ(pool->GetCube(level), block);
    EXPECT_NE(pool->GetCube(level), block);

    // An idle object destroyed by someone else is skipped.
    SceneObject* doomed = pool->GetCube(level);
    pool->Recycle(doomed);
    world.Destroy(doomed);
    // Lets the frame end, so the destruction is complete and the idle list is left with an entry
    // whose object is gone.
    world.RunFrame(FRAME);
    SceneObject* next = pool->GetCube(level);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->IsDestroyed());
}

TEST_F(PoolTest, DelayedReturnOfZeroWaitsForThePoolsNextUpdate) {
    SceneObject* block = pool->GetCube(level);
    // A delay of 0 is not the same as the immediate Recycle(block): the block stays active under
    // the level until the pool updates in the next frame. The last argument selects real time, so
    // false means game time.
    pool->Recycle(block, 0.0f, false);
    EXPECT_TRUE(block->IsActiveSelf());
    EXPECT_EQ(block->GetParent(), level);
    world.RunFrame(FRAME);
    EXPECT_FALSE(block->IsActiveSelf());
    EXPECT_EQ(block->GetParent(), &PoolNode());
    EXPECT_EQ(pool->PendingDelayedRecycleCount(), 0);
}

TEST_F(PoolTest, DelayedReturnInGameTimeWaitsWhileTimeIsStopped) {
    struct Case {
        bool realtime;
        bool returnedWhileStopped;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.realtime ? "real time" : "game time");
        // Set again in each round, because the end of the round puts the scale back to 1.
        world.GetTime().timeScale = 0.0f;
        SceneObject* block = pool->GetCube(level);
        pool->Recycle(block, 0.5f, c.realtime);
        // Sixty frames are twice the 0.5 s delay. In game time nothing has passed at scale 0 and
        // the block is still out; in real time it is already back.
        for (int frame = 0; frame < 60; ++frame) world.RunFrame(FRAME);  // one second
        EXPECT_EQ(!block->IsActiveSelf(), c.returnedWhileStopped);
        world.GetTime().timeScale = 1.0f;
        // With time running again the waiting block returns too, so the final check holds for both
        // cases.
        for (int frame = 0; frame < 60; ++frame) world.RunFrame(FRAME);
        EXPECT_FALSE(block->IsActiveSelf());
    }
}

TEST_F(PoolTest, DelayedReturnCountsAtMostAFifteenthOfASecondPerFrame) {
    SceneObject* block = pool->GetCube(level);
    // Each frame counts at most 1/15 s. After one stall 0.0667 s have passed, less than 0.1; after
    // two it is 0.133 and the block goes back. Without the limit the first 0.3 s frame would
    // return it.
    pool->Recycle(block, 0.1f, false);
    world.RunFrame(0.3f);  // a stall counts 0.0667 s
    EXPECT_TRUE(block->IsActiveSelf());
    world.RunFrame(0.3f);
    EXPECT_FALSE(block->IsActiveSelf());

    // A target destroyed while it waits is dropped.
    SceneObject* doomed = pool->GetCube(level);
    pool->Recycle(doomed, 0.1f, true);
    world.Destroy(doomed);
    // Ten frames are about 0.167 s, past the 0.1 s delay, so the entry would have come due with
    // its object gone.
    for (int frame = 0; frame < 10; ++frame) world.RunFrame(FRAME);
    EXPECT_EQ(pool->PendingDelayedRecycleCount(), 0);
}

// No ResourceManager exists in this world, so there is no queue to put a step in, and the pool
// fills its entries in the first frame. Creating them in advance also makes the id "cube" known,
// as the lookups show.
TEST(ObjectPoolWithoutLoadingQueue, FillsItselfAtStart) {
    engine::LogCapture log;
    engine::World world;
    engine::Template& cube = world.CreateTemplate("Cube", WithId("cube"));
    auto* pool = world.CreateObject("Pool").AddComponent<ObjectPool>();
    pool->pooledTemplates = {{&cube, 3}};
    world.RunFrame(FRAME);
    ASSERT_NE(pool->IdleObjects("cube"), nullptr);
    EXPECT_EQ(pool->IdleObjects("cube")->size(), 3u);
}

}  // namespace
}  // namespace blockfall
