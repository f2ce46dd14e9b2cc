// A level at the block limit loads and plays in the assembled game: every block is built, the hole
// swallows blocks under it, and the frames keep coming (how long the load's longest frame takes is
// the level-limit bench's figure, not this test's).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Camera.h"
#include "src/core/EventManager.h"
#include "src/core/Events.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/LevelFormat.h"
#include "src/levels/LevelGenerator.h"
#include "tests/app/HeadlessGameTest.h"

namespace {

using namespace blockfall;

constexpr int SIDE = 100;  // blocks along each side of a layer, well inside the level grid's 128 units

// `count` unit blocks in layers of SIDE × SIDE around the origin, the lowest on the ground.
DecodedLevel StackedLevel(int count) {
    DecodedLevel level;
    for (int i = 0; i < count; ++i) {
        const int inLayer = i % (SIDE * SIDE);
        LevelBlock block;
        block.position = {static_cast<float>(inLayer % SIDE - SIDE / 2), 0.5f + static_cast<float>(i / (SIDE * SIDE)),
                          static_cast<float>(inLayer / SIDE - SIDE / 2)};
        level.blocks.push_back(block);
    }
    return level;
}

class LevelLimitTest : public testsupport::HeadlessGameTest {};

TEST_F(LevelLimitTest, ALevelOfTwentyThousandBlocksLoadsAndPlays) {
    constexpr int BLOCKS = static_cast<int>(LevelFormat::MAX_BLOCKS);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(game->RunUntil(LevelReady, 900));
    // Every level the progression loads from now on is built from these bytes instead of its file.
    const std::vector<uint8_t> bytes = LevelFormat::EncodeCommon(StackedLevel(BLOCKS));
    EventManager::instance->AddListener<Events::Progression::LoadLevel>(
        static_cast<const void*>(this), [bytes](const Events::Progression::LoadLevel&) {
            if (LevelGenerator::instance) LevelGenerator::instance->loadedLevelData = bytes;
        });
    SceneTransitionManager::instance->RestartGameScene();
    ASSERT_TRUE(game->RunUntil(
        [] { return LevelReady() && GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY; }, 900));
    EXPECT_EQ(GameManager::instance->totalFirstCubeNum, BLOCKS);

    // A finger down in the middle of the screen drags the hole from the front of the playground into
    // the floor of blocks, then holds it there.
    ASSERT_TRUE(game->RunUntil([] { return HoleController::instance->IsStartDelayOver(); }, 120));
    const engine::Vec2 centre = engine::Camera::Main(game->GetWorld())->GetPixelSize() * 0.5f;
    game->GetScriptedInput().PointerDown(centre);
    for (int frame = 0; frame < 150; ++frame) {
        game->GetScriptedInput().PointerMove(centre + engine::Vec2(0.0f, static_cast<float>(std::min(frame, 60) * 3)));
        game->RunFrame();
    }
    game->GetScriptedInput().PointerUp(centre);
    game->RunFrame();
    EXPECT_EQ(GameManager::instance->GetState(), GameManager::State::PLAYING);
    EXPECT_GT(GameManager::instance->destroyedFirstCubeNum, 0) << "no block fell into the hole";
    EventManager::instance->RemoveListeners(static_cast<const void*>(this));
}

}  // namespace
