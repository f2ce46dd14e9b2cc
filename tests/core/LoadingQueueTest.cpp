// The loading queue's dependency order and the runtime queue, run by the real frame loop.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"

using namespace blockfall;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// Runs the resource manager in a real world. Steps write their names into ran, so the order of
// execution can be compared as a list.
class LoadingQueueTest : public ::testing::Test {
protected:
    engine::World world;
    ResourceManager* resources = nullptr;
    std::vector<std::string> ran;

    void SetUp() override {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        engine::SceneObject& managers = world.CreateObject("Managers");
        // The resource manager shares a world with an event bus because the end of a session
        // reaches it as an event, which the last test raises.
        managers.AddComponent<EventManager>();
        resources = managers.AddComponent<ResourceManager>();
        // Gives both components one frame before a test body queues anything.
        world.RunFrame(FRAME);
    }
    // The name is captured by value because the action runs later, when the caller's string may be
    // gone. The fixture is captured by pointer and outlives the queue's use of it.
    ResourceManager::Action Step(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
    // The frame limit keeps a queue that can never finish, such as one with a cycle, from hanging
    // the test. Callers therefore check IsLoadingDone themselves.
    void Load(int maxFrames = 200) {
        resources->StartLoading();
        for (int i = 0; i < maxFrames && !resources->IsLoadingDone(); ++i) world.RunFrame(FRAME);
    }
};

// NotificationManager is queued first but waits for LevelManager. Analytics is queued fourth but
// passes true and goes to the front. Orphan names a dependency that was never queued, which does
// not hold it back.
TEST_F(LoadingQueueTest, DependenciesAndFrontInsertionDecideTheOrder) {
    resources->AddToLoadingQueue(Step("NotificationManager"), "NotificationManager",
                                 std::vector<std::string>{"LevelManager"});
    resources->AddToLoadingQueue(Step("GemManager"), "GemManager");
    resources->AddToLoadingQueue(Step("LevelManager"), "LevelManager");
    resources->AddToLoadingQueue(Step("Analytics"), "Analytics", true);
    resources->AddToLoadingQueue(Step("Orphan"), "Orphan", std::vector<std::string>{"NeverQueued"});
    Load();
    ASSERT_TRUE(resources->IsLoadingDone());
    EXPECT_EQ(ran, (std::vector<std::string>{"Analytics", "GemManager", "LevelManager", "NotificationManager", "Orphan"}));
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 1.0f);
}

// StartLoading runs A at once, the first frame runs nothing, and the second runs B. Progress is
// then 2 of 3 steps, about 0.667.
TEST_F(LoadingQueueTest, OneStepRunsEverySecondFrame) {
    for (const char* name : {"A", "B", "C"}) resources->AddToLoadingQueue(Step(name), name);
    resources->StartLoading();
    EXPECT_EQ(ran.size(), 1u) << "the first turn runs when processing begins";
    world.RunFrame(FRAME);
    EXPECT_EQ(ran.size(), 1u);
    world.RunFrame(FRAME);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_NEAR(resources->GetLoadingProgress(), 2.0f / 3.0f, 1e-6);
}

TEST_F(LoadingQueueTest, ACycleIsReportedAndLoadingNeverCompletes) {
    engine::LogCapture capture;
    resources->AddToLoadingQueue(Step("A"), "A", std::vector<std::string>{"B"});
    resources->AddToLoadingQueue(Step("B"), "B", std::vector<std::string>{"A"});
    Load(20);
    EXPECT_FALSE(resources->IsLoadingDone());
    EXPECT_TRUE(ran.empty());
    // The error comes back on each attempt while the cycle lasts. The test asks for at least 5 in
    // 20 frames and not for an exact number, so it does not depend on the precise timing.
    EXPECT_GE(capture.Count(engine::LogLevel::Error, "Loop dependecies detected!"), 5);
}

// A failed step still satisfies those that depend on it; otherwise After would wait forever and
// loading would never end. Broken throws and records nothing, so ran holds After alone.
TEST_F(LoadingQueueTest, AThrowingStepIsLoggedAndCountsAsFinished) {
    engine::LogCapture capture;
    resources->AddToLoadingQueue([] { throw std::runtime_error("disk on fire"); }, "Broken");
    resources->AddToLoadingQueue(Step("After"), "After", std::vector<std::string>{"Broken"});
    Load();
    EXPECT_TRUE(resources->IsLoadingDone());
    EXPECT_EQ(ran, (std::vector<std::string>{"After"}));
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "Loading step Broken failed: disk on fire"));
}

TEST_F(LoadingQueueTest, AStepQueuedAfterLoadingRunsAtOnce) {
    Load();
    ASSERT_TRUE(resources->IsLoadingDone());
    // No frame is run between this call and the check, so the step has to run inside
    // AddToLoadingQueue itself.
    resources->AddToLoadingQueue(Step("Late"), "LevelPool");
    EXPECT_EQ(ran, (std::vector<std::string>{"Late"}));
}

// With no steps, progress cannot be a bare ratio of finished to queued, which would be 0 / 0. It
// is 0 before the start and 1 once loading is done.
TEST_F(LoadingQueueTest, EmptyQueueIsDoneAtOnce) {
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 0.0f);
    resources->StartLoading();
    EXPECT_TRUE(resources->IsLoadingDone());
    EXPECT_FLOAT_EQ(resources->GetLoadingProgress(), 1.0f);
}

TEST_F(LoadingQueueTest, RuntimeQueueRunsOneActionEverySecondFrameAndEndDropsTheRest) {
    for (const char* name : {"A", "B", "C"}) resources->AddToRuntimeQueue(Step(name));
    // Stands behind A, B and C, so the End event drops it before its turn comes.
    resources->AddToRuntimeQueue([] { throw std::runtime_error("ignored"); });
    world.RunFrame(FRAME);
    world.RunFrame(FRAME);
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
    EventManager::instance->Call<Events::Core::End>();
    // Ten frames would be enough for B, C and the throwing action at one every second frame, so an
    // unchanged list shows they were dropped and not merely late.
    for (int i = 0; i < 10; ++i) world.RunFrame(FRAME);
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
    EXPECT_EQ(resources->RuntimeQueueLength(), 0);
}

}  // namespace
