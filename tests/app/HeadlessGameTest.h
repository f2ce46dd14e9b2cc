#pragma once
// The assembled game as the tests run it: headless, in a throwaway data folder, with every raised
// event traced into `trace`, and the frame condition of a level ready to be played.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/Game.h"
#include "src/core/SceneTransitionManager.h"
#include "src/levels/EnvironmentController.h"
#include "tests/TestSupport.h"

namespace testsupport {

class HeadlessGameTest : public ::testing::Test {
protected:
    TempDir data;
    std::ostringstream trace;
    std::unique_ptr<blockfall::Game> game;

    // Makes the game (a previous one goes first: one game, and one offscreen window, at a time);
    // `options` may add to the headless, traced run in `data`.
    void Launch(blockfall::CommandLine options = {}) {
        options.headless = true;
        options.traceEvents = true;
        options.dataDir = data.String();
        game.reset();
        game = std::make_unique<blockfall::Game>(options, &trace);
        ASSERT_TRUE(game->IsReady()) << game->Error();
    }

    // No transition running and the level built.
    static bool LevelReady() {
        using blockfall::EnvironmentController;
        using blockfall::SceneTransitionManager;
        return SceneTransitionManager::instance && !SceneTransitionManager::instance->IsTransitioning() &&
               EnvironmentController::instance && !EnvironmentController::instance->IsBuilding();
    }
};

}  // namespace testsupport
