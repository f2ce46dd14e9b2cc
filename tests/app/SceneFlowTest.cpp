// Start-up and soft restarts through the assembled scenes, as the program runs them headless.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Game.h"
#include "app/Scenes.h"
#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/StartupManager.h"
#include "tests/app/HeadlessGameTest.h"

using namespace blockfall;

namespace {

// Steps a launched game frame by frame and compares the scene state and the names of the raised
// events, in order, with what is expected. SetUp only launches the game; tests that begin from a
// finished start-up call StartUp first, which also empties the trace so that later comparisons see
// just what the test caused. The trace is read as one JSON object per line, and a line that does
// not parse or has no "event" throws and fails the test. The last test needs no game at all.
std::vector<std::string> TracedEvents(const std::string& trace) {
    std::vector<std::string> names;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) names.push_back(nlohmann::json::parse(line).at("event"));
    return names;
}

class SceneFlowTest : public testsupport::HeadlessGameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Launch()); }
    void StartUp() {
        // The manager may not exist in the first frames, so the null check has to come before the
        // call on it.
        ASSERT_TRUE(game->RunUntil([] { return StartupManager::initialized && SceneTransitionManager::instance &&
                                              !SceneTransitionManager::instance->IsTransitioning(); },
                                   600));
        // The game keeps writing to this same stream, so its text is cleared in place.
        trace.str("");
    }
};

TEST_F(SceneFlowTest, StartUpRaisesPreInitThenInitOnceTheGameSceneIsActive) {
    // A delay well past start-up, so the order does not hang on how many loading steps there are.
    blockfall::CommandLine options;
    // SetUp has already launched a game, which this test replaces before any frame has run. The
    // trace is not cleared in between, so the list below also relies on that first launch having
    // traced nothing.
    options.remoteConfigDelay = 3.0f;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    // The frames have to cover start-up and the 3 s delay together, or the last event would be
    // missing from the list.
    game->RunFrames(240);
    // The first Init starts the launch's session; remote configuration arrives after its delay.
    EXPECT_EQ(TracedEvents(trace.str()),
              (std::vector<std::string>{"Events.Core.PreInit", "Events.Progression.LoadLevel", "Events.Core.Init",
                                        "Events.Core.SessionStart", "Events.Analytics.RemoteConfigReceived"}));
    engine::World& world = game->GetWorld();
    EXPECT_EQ(world.GetActiveScene()->GetName(), "GameScene");
    EXPECT_EQ(SceneTransitionManager::instance->GetCurrentScene(), SceneTransitionManager::Scene::GAME);
    EXPECT_FLOAT_EQ(SceneTransitionManager::instance->GetSceneLoadProgress(), 1.0f);
    EXPECT_NEAR(SceneTransitionManager::instance->GetOverlay()->alpha, 0.0f, 1e-6) << "the overlay faded out";
}

TEST_F(SceneFlowTest, EveryLookedUpNameExistsAfterAssembly) {
    engine::World& world = game->GetWorld();
    // The overlay is detached to the root when the transition manager starts.
    for (const std::string& path : StartupSceneLookups()) {
        if (path != "Other/SceneTransitionOverlay") {
            EXPECT_NE(world.Find(path), nullptr) << path;
        }
    }
    // The start-up names are looked up before any frame has run; those of the game scene have to
    // wait until that scene is loaded.
    StartUp();
    EXPECT_NE(world.Find("SceneTransitionOverlay"), nullptr);
    for (const std::string& path : GameSceneLookups()) EXPECT_NE(world.Find(path), nullptr) << path;
}

TEST_F(SceneFlowTest, SoftRestartRaisesEndPreInitInitOnceEachInOrder) {
    StartUp();
    SceneTransitionManager::instance->RestartGameScene();
    game->RunFrames(5);
    EXPECT_TRUE(TracedEvents(trace.str()).empty()) << "nothing is raised before the overlay is opaque";
    SceneTransitionManager::instance->RestartGameScene();  // a second request starts the fade over
    game->RunFrames(120);
    // Two requests give one set of events: had the first also gone through, End to Init would be
    // listed twice.
    EXPECT_EQ(TracedEvents(trace.str()),
              (std::vector<std::string>{"Events.Core.End", "Events.Core.PreInit", "Events.Progression.LoadLevel",
                                        "Events.Core.Init"}));
    EXPECT_FALSE(SceneTransitionManager::instance->IsTransitioning());
    EXPECT_EQ(game->GetWorld().GetActiveScene()->GetName(), "GameScene") << "a soft restart keeps the scene";
}

TEST_F(SceneFlowTest, GarbageIsCollectedOnEveryOtherGameSceneEntryOrAfterAMinute) {
    StartUp();
    SceneTransitionManager& transitions = *SceneTransitionManager::instance;
    // Start-up itself counts as the first entry, so the two restarts below are the second and
    // third. A soft restart keeps the manager, and with it both counters and this reference.
    EXPECT_EQ(transitions.GetGameSceneLoadCount(), 1);
    EXPECT_EQ(transitions.GetGarbageCollectionCount(), 0) << "the first entry never collects";
    // This wait has to stay short of 60 s of game time, or the second entry would collect as well
    // and the next count would be 1.
    game->RunFrames(30 * 60);
    transitions.RestartGameScene();
    game->RunFrames(120);
    EXPECT_EQ(transitions.GetGarbageCollectionCount(), 0) << "the second entry collects only after 60 s";
    transitions.RestartGameScene();
    game->RunFrames(120);
    EXPECT_EQ(transitions.GetGarbageCollectionCount(), 1) << "the third always does";
}

TEST_F(SceneFlowTest, CustomTransitionRunsItsActionBehindTheOpaqueOverlay) {
    StartUp();
    // No overlay has an alpha of -1, so an action that never ran fails the check instead of
    // passing unnoticed.
    float alphaWhenRun = -1.0f;
    SceneTransitionManager::instance->CustomTransition(
        [&] { alphaWhenRun = SceneTransitionManager::instance->GetOverlay()->alpha; });
    game->RunFrames(60);
    EXPECT_NEAR(alphaWhenRun, 1.0f, 1e-4);
    EXPECT_NEAR(SceneTransitionManager::instance->GetOverlay()->alpha, 0.0f, 1e-6);
}

TEST_F(SceneFlowTest, GameClocksAreCappedAtOneFifteenthOfASecond) {
    game->RunFrame();
    const float before = GameTime::TimeSinceStart();
    // A frame of 0.5 s moves the clocks on by only 1/15 s, about 0.0667; the remaining 0.433 s are
    // dropped, not caught up later within this frame.
    game->RunFrame(0.5f);
    EXPECT_NEAR(GameTime::TimeSinceStart() - before, 0.06666667f, 1e-6);
    EXPECT_NEAR(GameTime::DeltaTime(), 0.06666667f, 1e-6);
}

TEST(SceneNames, MapBothWays) {
    // Unknown input is answered, not refused: a number without a scene gives "undefined", and a
    // name without one gives NONE.
    EXPECT_EQ(SceneTransitionManager::GetSceneName(3), "undefined");
    EXPECT_EQ(SceneTransitionManager::GetSceneName(SceneTransitionManager::Scene::GAME), "GameScene");
    EXPECT_EQ(SceneTransitionManager::GetScene("Menu"), SceneTransitionManager::Scene::NONE);
    EXPECT_EQ(SceneTransitionManager::GetScene("StartupScene"), SceneTransitionManager::Scene::STARTUP);
}

}  // namespace
