// Level construction through the frame loop: level files read from the streaming-assets folder,
// built into pooled blocks, turned lethal on replays, centred and framed, gems and the key placed
// after a physics step, and the level tidied on revive and skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "src/core/App.h"
#include "src/core/KMath.h"
#include "src/levels/LevelController.h"
#include "tests/levels/LevelTestWorld.h"

namespace leveltest {
namespace {

constexpr float EPSILON = 1e-3f;
// The common level with number 1, relative to the streaming-assets folder; the test of broken
// files removes and overwrites it.
constexpr const char* COMMON_FILE = "SerializedLevels/SerializedLevel0001.lvl";

bool Near(Vec3 a, Vec3 b, float tolerance = EPSILON) { return glm::distance(a, b) < tolerance; }

// Where a gem or key stands on a unit block: 0.2 straight above its top. Turned by quarter turns
// or not, a unit cube's highest point is half a unit above its centre.
Vec3 SpotOn(const CubeController& cube) {
    // The offset is taken along world up, not the block's own up, so it holds for turned blocks
    // too: 0.7 above the centre, or 1.2 above the ground for a block resting on it.
    return cube.GetTransform().GetPosition() + Vec3(0.0f, 0.5f + 0.2f, 0.0f);
}

// Positions in the list rather than pointers, because the blocks are pooled and a rebuild may hand
// out other objects; the indices can be compared from one build to the next.
std::vector<size_t> LethalIndices(const std::vector<CubeController*>& blocks) {
    std::vector<size_t> lethal;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i]->GetCubeType() == CubeType::LETHAL) lethal.push_back(i);
    return lethal;
}

// A row of `count` normal blocks two units apart.
std::vector<LevelBlock> Row(int count) {
    std::vector<LevelBlock> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back(Block({2.0f * static_cast<float>(i), 0.0f, 0.0f}));
    return blocks;
}

bool LoggedErrorContaining(const engine::LogCapture& log, const std::string& text) {
    for (const std::string& message : log.Messages(engine::LogLevel::Error))
        if (message.find(text) != std::string::npos) return true;
    return false;
}

class LevelBuildTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so pool counts and level state do not carry
    // over from one test to another.
    LevelWorld game;
};

TEST_F(LevelBuildTest, ACommonLevelIsBuiltInFileOrderCentredOnTheGroundAndFramed) {
    // The file's -45 degrees cancel the 45 of a first pass, so the level stands square to the axes
    // and its box keeps whole measures.
    const DecodedLevel level{-45.0f,
                             {Block({0, 0, 0}), Block({1, 0, 0}), Block({2, 0, 0}), Block({2, 1, 0}),
                              Block({0, 0, 2}, CubeType::LETHAL)}};
    game.WriteLevel(LevelType::COMMON, 1, level);
    game.StartLevel();

    SceneObject* root = game.builder->GetCurrentLevelObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "Level");
    EXPECT_EQ(root->GetParent(), &game.builder->GetSceneObject());
    EXPECT_TRUE(root->IsActiveInHierarchy());
    ASSERT_NE(game.builder->GetCurrentLevel(), nullptr);
    EXPECT_FLOAT_EQ(game.builder->GetCurrentLevel()->defaultYRotation, -45.0f);

    // The root's children stand in the order of the file's records.
    const DecodedLevel fileOrder = LevelFormat::DecodeCommon(LevelFormat::EncodeCommon(level));
    const std::vector<CubeController*> blocks = game.Blocks();
    // The expected order comes from encoding and decoding the level, since the encoder need not
    // keep the order of the list above.
    ASSERT_EQ(blocks.size(), fileOrder.blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Local positions are compared, because centring and turning move the root and leave the
        // records' own coordinates alone.
        EXPECT_TRUE(Near(blocks[i]->GetTransform().GetLocalPosition(), fileOrder.blocks[i].position)) << i;
        EXPECT_EQ(blocks[i]->GetCubeType(), fileOrder.blocks[i].type) << i;
    }

    const engine::Bounds box = KMath::GetBounds(*root, true);
    EXPECT_NEAR(box.Min().y, 0.0f, EPSILON);
    EXPECT_NEAR(box.center.x, 0.0f, EPSILON);
    EXPECT_NEAR(box.center.z, 0.0f, EPSILON);

    // 3 × 2 × 3 units: the height plus 8 decides, plus 4 around it.
    EXPECT_FLOAT_EQ(game.builder->GetHorizontalSize(), 14.0f);
    // Half of 1.5 times the horizontal size: 10.5 for 14. The half width of the playground is
    // plain half, 7.
    const float radius = 14.0f * 1.5f * 0.5f;
    const auto* hole = game.hole->GetComponent<HoleController>();
    EXPECT_FLOAT_EQ(hole->GetPlaygroundRadius(), radius);
    EXPECT_FLOAT_EQ(hole->GetHalfPlaygroundHorizontalSize(), 7.0f);
    // The walls' inner faces stand one opening radius and the margins outside the centre's limits.
    const PlayAreaConfig& area = App::GetPlayArea();
    const float opening = hole->GetHoleRadius();
    // An opening of 0 would let the wall formulas below pass without the opening taking part.
    ASSERT_GT(opening, 0.0f);
    const float wallRadius = radius + opening + area.wallMargin + area.wallSightMargin;
    const float wallHalfWidth = 7.0f + opening + area.wallMargin;
    EXPECT_NEAR(hole->GetWallRadius(), wallRadius, EPSILON);
    EXPECT_NEAR(hole->GetWallHalfWidth(), wallHalfWidth, EPSILON);
    const float thickness = PlaygroundWalls::Thickness(wallRadius);
    ASSERT_EQ(game.circleWalls->GetChildCount(), 2 * PlaygroundWalls::SEGMENTS_PER_ARC);
    for (int i = 0; i < game.circleWalls->GetChildCount(); ++i) {
        const Vec3 centre = game.circleWalls->GetChild(i)->GetTransform().GetPosition();
        EXPECT_NEAR(std::hypot(centre.x, centre.z), wallRadius + 0.5f * thickness, EPSILON) << "round segment " << i;
        EXPECT_LT(std::abs(centre.x), wallHalfWidth) << "round segment " << i << " beyond the side walls";
        // The order of the children matters too: the first SEGMENTS_PER_ARC lie at positive z, the
        // rest do not.
        EXPECT_EQ(centre.z > 0.0f, i < PlaygroundWalls::SEGMENTS_PER_ARC) << "the far arc, then the near one";
    }
    ASSERT_EQ(game.rectangleWalls->GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Vec3 centre = game.rectangleWalls->GetChild(i)->GetTransform().GetPosition();
        EXPECT_NEAR(std::abs(centre.x), wallHalfWidth + 0.5f * thickness, EPSILON) << "side " << i;
    }

    // Five blocks less the lethal one; lethal blocks are not targets.
    EXPECT_EQ(game.builder->GetTotalFirstCubeNum(), 4);
    EXPECT_EQ(game.game->totalFirstCubeNum, 4);
    const std::vector<CubeController*> gems = game.Extras(CubeType::GEM);
    // The number of gems is not fixed, so the counters are compared with the gems found on the
    // field.
    EXPECT_EQ(game.game->totalGemNum, static_cast<int>(gems.size()));
    EXPECT_EQ(game.builder->GetLevelRewardGems(), static_cast<int>(gems.size()));
    EXPECT_FALSE(game.game->hasKey) << "the chest room offers no key";
    for (CubeController* gem : gems)
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [gem](CubeController* block) {
            return block->GetCubeType() == CubeType::BLOCK && Near(gem->GetTransform().GetPosition(), SpotOn(*block));
        }));
}

TEST_F(LevelBuildTest, ALevelWhoseBlocksReachTheFarEdgeIsFramedBelowTheHudWithItsWallsOnScreen) {
    // A path of blocks running away from the camera to a tower six high at its far end.
    std::vector<LevelBlock> blocks;
    for (int z = 0; z < 15; ++z) blocks.push_back(Block({0.0f, 0.0f, static_cast<float>(z)}));
    for (int y = 1; y < 6; ++y) blocks.push_back(Block({0.0f, static_cast<float>(y), 14.0f}));
    game.WriteLevel(LevelType::COMMON, 1, DecodedLevel{0.0f, blocks});
    game.StartLevel();
    ASSERT_NE(game.builder->GetCurrentLevelObject(), nullptr);

    const float band = App::GetPlayArea().hudTopBand;
    float highest = 0.0f;
    for (CubeController* cube : game.Blocks()) {
        const Vec3 top = cube->GetTransform().GetPosition() + Vec3(0.0f, 0.5f, 0.5f);  // its far top edge
        highest = std::max(highest, game.camera->WorldToViewportPoint(top).y);
    }
    // The two limits hold the framing from both sides: a camera too close fails the first, one
    // zoomed out too far the second, which allows a tenth of the view's height.
    EXPECT_LE(highest, 1.0f - band + EPSILON) << "the tower stands behind the score and the top buttons";
    EXPECT_GT(highest, 1.0f - band - 0.1f) << "framed no smaller than the blocks need";
    const auto* hole = game.hole->GetComponent<HoleController>();
    const float far = hole->GetWallRadius() + PlaygroundWalls::Thickness(hole->GetWallRadius());
    EXPECT_LE(game.camera->WorldToViewportPoint({0.0f, PlaygroundWalls::HEIGHT, far}).y, 1.0f) << "the far arc";
    // This one is an equality, not a limit: the near arc's outer face sits at the start ratio
    // itself, so framing leaves no spare space there.
    EXPECT_NEAR(game.camera->WorldToViewportPoint({0.0f, 0.0f, -far}).y, CameraController::VIEWPORT_VERTICAL_START_RATIO,
                EPSILON)
        << "the near arc";
    for (float side : {-1.0f, 1.0f}) {
        const float x = game.camera->WorldToViewportPoint({side * hole->GetWallHalfWidth(), 0.0f, 0.0f}).x;
        EXPECT_TRUE(x >= 0.0f && x <= 1.0f) << "a side wall at " << x;
    }
}

TEST_F(LevelBuildTest, TheLevelTurnsByPlaythroughAndBy45DegreesInAChallenge) {
    // The file's own 10 degrees are added to the turn, and the challenge file carries the same 10
    // as the common one so that both kinds share one formula.
    game.WriteLevel(LevelType::CHALLENGE, 1, DecodedLevel{10.0f, Row(2)});
    struct Case {
        int playthrough;
        bool challenge;
        float turn;
    };
    // The turns repeat after three passes: 45, 22.5, 67.5, then 45 again for pass 3. Pass 1 with
    // the file's 10 degrees ends at 32.5. A challenge takes 45 on passes 1 and 2 alike.
    for (const Case& c : {Case{0, false, 45.0f}, Case{1, false, 22.5f}, Case{2, false, 67.5f}, Case{3, false, 45.0f},
                          Case{1, true, 45.0f}, Case{2, true, 45.0f}}) {
        // Index 0 goes with challenge file number 1, and -1 means that no challenge is running.
        game.challenges.active = c.challenge ? 0 : -1;
        game.PlayCommonLevel(Row(2), c.playthrough, 10.0f);
        SceneObject* root = game.builder->GetCurrentLevelObject();
        ASSERT_NE(root, nullptr);
        EXPECT_NEAR(root->GetTransform().GetEulerAngles().y, c.turn + 10.0f, EPSILON)
            << "pass " << c.playthrough << (c.challenge ? " in a challenge" : "");
    }
}

TEST_F(LevelBuildTest, ReplaysTurnTheSameNormalBlocksLethalForTheSameLevelAndPass) {
    // Pass 1 with 10 normal blocks: exactly one draw, so exactly one lethal block.
    game.PlayCommonLevel(Row(10), 1);
    const std::vector<size_t> firstPass = LethalIndices(game.Blocks());
    ASSERT_EQ(firstPass.size(), 1u);
    EXPECT_EQ(game.game->totalFirstCubeNum, 9) << "blocks turned lethal are not counted";
    // Building again from the same level number and pass has to repeat the draw; the choice may
    // not depend on how many levels were built before.
    game.PlayCommonLevel(Row(10), 1);
    EXPECT_EQ(LethalIndices(game.Blocks()), firstPass) << "same level number, same pass, same block";

    // Pass 7 with 6 normal blocks: at most half of them are drawn, repeats change nothing.
    game.PlayCommonLevel(Row(6), 7);
    const std::vector<size_t> seventhPass = LethalIndices(game.Blocks());
    // Half of 6 gives at most 3 draws. A draw may hit the same block again, so fewer than 3 can
    // turn lethal, but the first draw hits a normal block, so at least 1 does.
    EXPECT_GE(seventhPass.size(), 1u);
    EXPECT_LE(seventhPass.size(), 3u);
    game.PlayCommonLevel(Row(6), 7);
    EXPECT_EQ(LethalIndices(game.Blocks()), seventhPass);

    game.PlayCommonLevel(Row(10), 0);
    EXPECT_TRUE(LethalIndices(game.Blocks()).empty()) << "the first pass is played as shipped";
}

TEST_F(LevelBuildTest, BonusAndChallengeLevelsAreNeverMadeLethal) {
    ProgressionConfig config = game.levels->GetConfig();
    config.bonusLevelCount = 1;
    game.levels->SetConfig(config);
    DecodedLevel bonus{0.0f, Row(10)};
    for (LevelBlock& block : bonus.blocks) {
        block.colored = true;
        block.colorIndex = 1;
    }
    game.WriteLevel(LevelType::BONUS, 1, bonus);
    game.WriteLevel(LevelType::CHALLENGE, 1, DecodedLevel{0.0f, Row(10)});
    // A pass above 0 is what turns blocks lethal on a common level, so the pass is raised to show
    // that the other two kinds ignore it.
    game.levels->commonLevelNumber = 4;  // pass 3

    game.levels->bonusActivated = true;
    game.StartLevel();
    EXPECT_EQ(game.Blocks().size(), 10u);
    EXPECT_TRUE(LethalIndices(game.Blocks()).empty()) << "bonus";
    EXPECT_EQ(game.game->totalFirstCubeNum, 10);

    // The flag has to go before the challenge starts, so that the second start loads the challenge
    // file and not the bonus file again.
    game.levels->bonusActivated = false;
    game.challenges.active = 0;
    game.StartLevel();
    EXPECT_EQ(game.Blocks().size(), 10u);
    EXPECT_TRUE(LethalIndices(game.Blocks()).empty()) << "challenge";
}

TEST_F(LevelBuildTest, AChallengeLevelGetsNoGemsNorKeyAndItsTargetsInTheFirstStep) {
    game.WriteLevel(LevelType::CHALLENGE, 1, DecodedLevel{0.0f, Row(8)});
    game.challenges.active = 0;
    game.chestRoom.offered = true;
    // Stale targets as a former level could leave them: the zeros checked below must come from
    // this build, not from initial values.
    game.game->SetLevelConditions(99, 99, true);

    // The events are sent by hand instead of through StartLevel, so that the state can be looked
    // at before a frame has run.
    game.events->Call<Events::Core::PreInit>();
    game.events->Call<Events::Core::Init>();
    EXPECT_FALSE(game.builder->IsBuilding()) << "no physics step to wait for";
    EXPECT_EQ(game.game->totalFirstCubeNum, 8);
    EXPECT_EQ(game.game->totalGemNum, 0);
    EXPECT_FALSE(game.game->hasKey);
    game.RunFrames(3);
    EXPECT_TRUE(game.Extras(CubeType::GEM).empty());
    EXPECT_TRUE(game.Extras(CubeType::KEY).empty());
}

TEST_F(LevelBuildTest, ALevelOfLethalBlocksOnlyHasNoTargets) {
    game.game->SetLevelConditions(99, 99, true);
    std::vector<LevelBlock> blocks = Row(5);
    for (LevelBlock& block : blocks) block.type = CubeType::LETHAL;
    game.chestRoom.offered = true;
    game.PlayCommonLevel(blocks);
    EXPECT_EQ(game.game->totalFirstCubeNum, 0);
    EXPECT_EQ(game.game->totalGemNum, 0) << "no normal block to stand on";
    EXPECT_FALSE(game.game->hasKey);
}

TEST_F(LevelBuildTest, GemsAndTheKeyStandOnlyOnVisibleUprightUnitBlocks) {
    game.chestRoom.offered = true;
    // The overhanging block's underside lies at 0.8, which leaves 0.3 over the lower block's top
    // at 0.5. It is shifted by 0.4, less than half a unit, so it still covers the lower block's
    // centre.
    const std::vector<LevelBlock> suitable = {
        Block({0, 0, 0}), Block({4, 0, 0}),
        Block({8, 1, 0}),  // on top of a stack
        Block({0, 2, 8}),  // on top of a column
        Block({12, 1.3f, 4.4f}),  // overhanging the block below, off its top centre
    };
    // None of these may carry anything, and together with the list above they make up the level.
    // Of the three blocks in the column just the top one, in the other list, counts.
    const std::vector<LevelBlock> unsuitable = {
        Block({8, 0, 0}),                                          // under a normal block
        Block({12, 0, 4}),  // its top seen past the overhang, but something sits on it
        Block({0, 0, 4}, CubeType::BLOCK, {45, 0, 0}),             // on its side about x
        Block({4, 0, 4}, CubeType::BLOCK, {0, 0, 45}),             // on its side about z
        Block({8, 0, 4}, CubeType::BLOCK, {0, 0, 0}, {2, 1, 1}),   // twice as wide
        Block({4, 0, 8}, CubeType::BLOCK, {0, 0, 0}, {1, 2, 1}),   // twice as tall
        Block({12, 0, 0}, CubeType::LETHAL),
        Block({0, 0, 8}), Block({0, 1, 8}),                        // inside the column
        Block({0, 0, 9}),                                          // behind the column as the camera sees it
    };
    std::vector<LevelBlock> blocks = suitable;
    blocks.insert(blocks.end(), unsuitable.begin(), unsuitable.end());
    int keys = 0, gems = 0;
    // The places can differ from build to build, so one build proves little; the sums after the
    // loop show that gems and keys were placed at all.
    for (int build = 0; build < 12; ++build) {
        game.PlayCommonLevel(blocks);
        std::vector<CubeController*> spots;
        // Looked up again after each build, because the pool may give a record another object.
        for (const LevelBlock& record : suitable) spots.push_back(game.BlockAt(record.position));
        std::vector<CubeController*> placed = game.Extras(CubeType::GEM);
        const std::vector<CubeController*> key = game.Extras(CubeType::KEY);
        // Gems and key go into one list, so the set below also catches a key sharing a block with
        // a gem.
        placed.insert(placed.end(), key.begin(), key.end());
        std::set<CubeController*> used;
        for (CubeController* object : placed) {
            const Vec3 position = object->GetTransform().GetPosition();
            const auto on = std::find_if(spots.begin(), spots.end(),
                                         [position](CubeController* block) { return Near(position, SpotOn(*block)); });
            ASSERT_NE(on, spots.end()) << "placed at " << position.x << ", " << position.y << ", " << position.z
                                       << ", not on a suitable block";
            EXPECT_TRUE(used.insert(*on).second) << "two objects on one block";
        }
        ASSERT_LE(key.size(), 1u);
        // The key may be left out of a build even when it is on offer; the flag and the builder's
        // pointer then have to agree with the field.
        EXPECT_EQ(game.game->hasKey, key.size() == 1);
        EXPECT_EQ(game.builder->GetCurrentKey(), key.empty() ? nullptr : key.front());
        if (!key.empty()) {
            EXPECT_TRUE(Near(key.front()->GetTransform().GetLocalScale(), Vec3(0.7f)));
        }
        EXPECT_EQ(game.game->totalGemNum, static_cast<int>(placed.size() - key.size()));
        keys += static_cast<int>(key.size());
        gems += static_cast<int>(placed.size() - key.size());
    }
    EXPECT_GT(gems, 0);
    EXPECT_GT(keys, 0);
}

TEST_F(LevelBuildTest, GemsAndTheKeyStandAboveTheTopOfQuarterTurnedBlocks) {
    game.chestRoom.offered = true;
    // Unit blocks alone on the ground, each turned a quarter or a half turn about one axis: all of
    // them stand 1 unit tall with their centre 0.5 above the ground, so a gem or key belongs 1.2
    // above the ground straight over the centre, whichever way the block's own up points.
    const std::vector<LevelBlock> turned = {
        Block({0, 0, 0}, CubeType::BLOCK, {90, 0, 0}),  Block({3, 0, 0}, CubeType::BLOCK, {180, 0, 0}),
        Block({0, 0, 3}, CubeType::BLOCK, {0, 90, 0}),  Block({3, 0, 3}, CubeType::BLOCK, {0, 180, 0}),
        Block({0, 0, 6}, CubeType::BLOCK, {0, 0, 90}),  Block({3, 0, 6}, CubeType::BLOCK, {0, 0, 180}),
        Block({0, 0, 9}, CubeType::BLOCK, {-90, 0, 0}), Block({3, 0, 9}, CubeType::BLOCK, {0, 0, -90}),
    };
    // The level as shipped, and turned 30 degrees about the vertical by its file.
    for (const float defaultYRotation : {-45.0f, -15.0f}) {
        SCOPED_TRACE(defaultYRotation);
        std::set<CubeController*> carried;
        // Enough builds that each of the eight blocks gets its turn; the set is kept across builds
        // and has to reach eight for either rotation.
        for (int build = 0; build < 20; ++build) {
            game.PlayCommonLevel(turned, 0, defaultYRotation);
            std::vector<CubeController*> placed = game.Extras(CubeType::GEM);
            const std::vector<CubeController*> key = game.Extras(CubeType::KEY);
            placed.insert(placed.end(), key.begin(), key.end());
            EXPECT_EQ(game.game->totalGemNum, static_cast<int>(placed.size() - key.size()));
            for (CubeController* object : placed) {
                const Vec3 position = object->GetTransform().GetPosition();
                // 0.5 to the centre, 0.5 to the top and 0.2 of clearance make 1.2.
                EXPECT_NEAR(position.y, 1.2f, EPSILON) << "0.2 above the top of a block on the ground";
                CubeController* on = nullptr;
                for (const LevelBlock& record : turned)
                    if (CubeController* block = game.BlockAt(record.position); block && Near(position, SpotOn(*block)))
                        on = block;
                ASSERT_NE(on, nullptr) << "placed at " << position.x << ", " << position.y << ", " << position.z
                                       << ", over no block's top";
                carried.insert(on);
            }
        }
        EXPECT_EQ(carried.size(), turned.size()) << "every turned block can carry a gem or the key";
    }
}

TEST_F(LevelBuildTest, AReviveHidesLethalBlocksNearTheHoleAndThoseAlreadyMoving) {
    game.PlayCommonLevel({Block({0, 0, 0}, CubeType::LETHAL), Block({-1, 0, 0}, CubeType::LETHAL),
                          Block({1, 0, 0}), Block({0, 0, -6}, CubeType::LETHAL)});
    // Taken before anything moves or is hidden, so the blocks can still be asked for their state
    // afterwards.
    CubeController& sevenAway = *game.BlockAt({0, 0, 0});
    CubeController& eightAway = *game.BlockAt({-1, 0, 0});
    CubeController& normal = *game.BlockAt({1, 0, 0});
    CubeController& moving = *game.BlockAt({0, 0, -6});

    // The hole passes over one lethal block, which wakes up, then stops 7 units beside another.
    game.MoveHole(moving.GetTransform().GetPosition() * Vec3(1, 0, 1));
    game.RunFrames(3);
    ASSERT_TRUE(moving.IsAwoken());
    // From here the second lethal block is 8 away, the normal one 6, and the moving one's starting
    // place about 9.2 (7 and 6 at right angles), so the last is hidden for moving, not for being
    // near.
    game.MoveHole(sevenAway.GetTransform().GetPosition() * Vec3(1, 0, 1) + Vec3(7, 0, 0));
    game.RunFrames(2);
    // Both have to be asleep still, or the revive would hide them for moving and the distance
    // would not be tested.
    ASSERT_TRUE(sevenAway.IsAsleep());
    ASSERT_TRUE(eightAway.IsAsleep());

    game.events->Call<Events::Progression::Revive>();
    EXPECT_FALSE(sevenAway.GetSceneObject().IsActiveSelf()) << "7 units from the hole";
    EXPECT_TRUE(eightAway.GetSceneObject().IsActiveSelf()) << "8 units from the hole";
    EXPECT_TRUE(normal.GetSceneObject().IsActiveSelf()) << "normal blocks stay wherever they are";
    EXPECT_FALSE(moving.GetSceneObject().IsActiveSelf()) << "already moving";

    // The hidden blocks go back to the pool with the rest at the next build.
    game.PlayCommonLevel(Row(2));
    EXPECT_EQ(game.Blocks().size(), 2u);
    // Four blocks came from the pool for the first level, and the second takes two, so two stay
    // idle; a hidden block not given back would lower this.
    EXPECT_EQ(game.pool->IdleObjects(game.templates.cube)->size(), 2u);
}

TEST_F(LevelBuildTest, SkippingALevelCountsTheKeyStillOnTheField) {
    game.chestRoom.offered = true;
    int keysAdded = 0, wins = 0;
    game.events->AddListener<Events::ChestRoom::AddKey>(this, [&keysAdded] { ++keysAdded; });
    game.events->AddListener<Events::Progression::Win>(this, [&wins] { ++wins; });
    // A key is not placed in every build, so the level is rebuilt until one appears, twenty times
    // at most.
    for (int build = 0; build < 20 && !game.builder->GetCurrentKey(); ++build) game.PlayCommonLevel(Row(10));
    // The pointer is kept because the skip clears the builder's; the hidden object can still be
    // read after it.
    CubeController* key = game.builder->GetCurrentKey();
    ASSERT_NE(key, nullptr);

    game.events->Call<Events::Progression::SkipLevel>();
    EXPECT_EQ(keysAdded, 1);
    EXPECT_TRUE(game.game->keyCollected);
    EXPECT_FALSE(key->GetSceneObject().IsActiveSelf());
    EXPECT_EQ(game.builder->GetCurrentKey(), nullptr);
    game.RunFrames(2);
    EXPECT_EQ(wins, 1) << "the skip wins the level";

    game.events->Call<Events::Progression::SkipLevel>();
    EXPECT_EQ(keysAdded, 1) << "the key is counted once";
}

TEST_F(LevelBuildTest, ALevelFileThatCannotBeBuiltMovesOnToTheNextLevel) {
    int skips = 0;
    game.events->AddListener<Events::Progression::SkipLevel>(this, [&skips] { ++skips; });
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: no file at all
        const char* error;
    };
    // The third file is a proper LZMA stream around four bytes: unpacking succeeds and the failure
    // comes from the level decoder.
    const std::vector<Case> cases = {
        {"missing", {}, "cannot be read"},
        {"not LZMA", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, "cannot be decompressed"},
        {"level data ending early", engine::CompressLzmaAlone(std::vector<uint8_t>{0x84, 0x03, 0x00, 0x01}),
         "cannot be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good level first: it gives the failing one something to clear away, and it breaks the
        // row of failures so that each case is skipped on its own.
        game.PlayCommonLevel(Row(4));
        ASSERT_EQ(game.game->totalFirstCubeNum, 4);
        const int skipsBefore = skips;
        game.log.Clear();
        // PlayCommonLevel has just written this file, so it is removed for the case that needs no
        // file at all.
        std::filesystem::remove(engine::Paths::Current().streamingAssets / COMMON_FILE);
        if (!c.file.empty()) game.WriteFile(COMMON_FILE, c.file);

        game.StartLevel();
        EXPECT_TRUE(LoggedErrorContaining(game.log, COMMON_FILE)) << "the error names the file";
        EXPECT_TRUE(LoggedErrorContaining(game.log, c.error));
        EXPECT_EQ(game.builder->GetCurrentLevelObject(), nullptr);
        EXPECT_EQ(game.pool->IdleObjects(game.templates.cube)->size(), 4u) << "the last level went back to the pool";
        EXPECT_EQ(game.game->totalFirstCubeNum, 0) << "no targets left over from the last level";
        EXPECT_EQ(game.game->totalGemNum, 0);
        EXPECT_FALSE(game.game->hasKey);
        game.RunFrames(2);
        // The skip happens in the frames after the failed build, once, and ends in the WON state.
        EXPECT_EQ(skips, skipsBefore + 1);
        EXPECT_EQ(game.game->GetState(), GameManager::State::WON);
    }

    // A second broken level in a row waits for the player instead of racing on.
    game.StartLevel();
    game.RunFrames(3);
    // The last broken file is still in place, with no good level in between, so the count stays at
    // three, one per case.
    EXPECT_EQ(skips, static_cast<int>(cases.size()));
    EXPECT_EQ(game.game->GetState(), GameManager::State::READY_TO_PLAY);
    EXPECT_EQ(game.game->totalFirstCubeNum, 0);
}

TEST_F(LevelBuildTest, ANewLevelStartCancelsABuildStillWaitingForItsPhysicsStep) {
    game.WriteLevel(LevelType::COMMON, 1, DecodedLevel{-45.0f, Row(6)});
    game.events->Call<Events::Core::PreInit>();
    game.events->Call<Events::Core::Init>();
    // The second Init comes with no frame in between, so the first build is still waiting; if it
    // went on, there would be two roots and twelve blocks.
    game.events->Call<Events::Core::Init>();
    game.RunUntilBuilt();

    int levels = 0;
    for (const auto& child : game.builder->GetSceneObject().Children())
        if (!child->IsDestroyed() && child->GetName() == "Level") ++levels;
    EXPECT_EQ(levels, 1);
    int activeBlocks = 0;
    for (CubeController* cube : game.world.FindObjectsOfType<CubeController>())
        if (cube->GetCubeType() == CubeType::BLOCK || cube->GetCubeType() == CubeType::LETHAL) ++activeBlocks;
    EXPECT_EQ(activeBlocks, 6);
    EXPECT_EQ(game.game->totalGemNum, static_cast<int>(game.Extras(CubeType::GEM).size()));
}

TEST_F(LevelBuildTest, BonusGemsLieOnFreeGroundAwayFromTheBlocksAndTheHole) {
    ProgressionConfig config = game.levels->GetConfig();
    config.bonusLevelCount = 1;
    game.levels->SetConfig(config);
    game.levels->bonusActivated = true;
    struct Case {
        const char* name;
        std::vector<LevelBlock> blocks;
    };
    // The first group is 2 units wide and still has to get a playground of at least 25; the second
    // spans 21 units, with its blocks at the corners.
    const std::vector<Case> cases = {
        {"a tiny group in the middle", {Block({0, 0, 0}), Block({1, 0, 0}), Block({0, 0, 1}), Block({1, 0, 1})}},
        {"four blocks far apart", {Block({0, 0, 0}), Block({20, 0, 0}), Block({0, 0, 20}), Block({20, 0, 20})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedLevel bonus{0.0f, c.blocks};
        for (LevelBlock& block : bonus.blocks) block.colored = true;
        game.WriteLevel(LevelType::BONUS, 1, bonus);
        game.StartLevel();

        const std::vector<CubeController*> gems = game.Extras(CubeType::GEM);
        EXPECT_GE(game.builder->GetWantedGemNum(), 40);
        EXPECT_LT(game.builder->GetWantedGemNum(), 60);
        EXPECT_EQ(static_cast<int>(gems.size()), game.builder->GetWantedGemNum()) << "room enough for every gem";
        EXPECT_EQ(game.game->totalGemNum, static_cast<int>(gems.size()));
        EXPECT_FALSE(game.game->hasKey);
        EXPECT_GE(game.builder->GetHorizontalSize(), 25.0f);
        const float halfWidth = game.builder->GetHorizontalSize() * 0.5f;
        for (CubeController* gem : gems) {
            const Vec3 p = gem->GetTransform().GetPosition();
            EXPECT_NEAR(p.y, 0.2f, EPSILON);
            // With the smallest size of 25 the half width is 12.5, so a gem's centre stays within
            // 11 of the middle.
            EXPECT_LT(std::abs(p.x), halfWidth - 2.0f + 0.5f) << "inside the side walls";
            for (CubeController* block : game.Blocks()) {
                const Vec3 b = block->GetTransform().GetPosition();
                // Height is ignored: gems lie 0.2 above the ground, so overlap in x and z with a
                // block's unit square counts as being inside it.
                EXPECT_FALSE(std::abs(p.x - b.x) < 0.5f && std::abs(p.z - b.z) < 0.5f) << "a gem inside a block";
            }
        }
    }
}

}  // namespace
}  // namespace leveltest
