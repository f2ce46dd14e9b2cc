// Blocks, gems and keys on an empty field of the assembled game, with the real hole, layers and
// physics: waking, falling through, the layers in and out of the opening, the pull, the report to
// the level lifecycle, materials, and the idle animations of gems and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/physics/Collider.h"
#include "src/gameplay/BlockMaterialManager.h"
#include "src/gameplay/GemController.h"
#include "src/gameplay/KeyController.h"
#include "src/levels/LevelUtils.h"
#include "tests/gameplay/GameplayFixture.h"

namespace gameplaytest {
namespace {

// Half the side of an untouched block, which is shrunk by the contact offsets.
constexpr float ASLEEP_HALF_SIZE = 0.5f * (1.0f - 2.0f * engine::PhysicsWorld::DEFAULT_CONTACT_OFFSET - 0.01f);
constexpr float ON_GROUND = 0.5f;  // height of a unit block's centre standing on the ground

float AngleBetween(engine::Quat a, engine::Quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// Degrees in (-180, 180].
float Signed(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

bool Contains(const std::vector<std::shared_ptr<engine::Material>>& list, const std::shared_ptr<engine::Material>& m) {
    return m && std::find(list.begin(), list.end(), m) != list.end();
}

class BlocksTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ClearField();
    }
    // The radius of the opening's own volume, where blocks change to the in-hole layers.
    float InHoleRadius() {
        engine::SceneObject* trigger = Hole().GetSceneObject().Find(CubeController::IN_HOLE_TRIGGER);
        return trigger->GetComponent<engine::CapsuleCollider>()->GetRadius() *
               trigger->GetTransform().GetLossyScale().x;
    }
    static int Layer(CubeController& cube) { return cube.GetColliderParent().GetLayer(); }
};

TEST_F(BlocksTest, ANeighbourOfAFallingBlockStaysUntilTheHoleReachesIt) {
    CubeController& falling = Block(CubeType::BLOCK);
    CubeController& neighbour = Block(CubeType::BLOCK);
    const Vec3 fallingAt(InHoleRadius() + 0.25f, ON_GROUND, 0.0f);
    const Vec3 neighbourAt = fallingAt + Vec3(1.0f, 0.0f, 0.0f);  // side by side, as on the level grid
    ASSERT_GT(neighbourAt.x - ASLEEP_HALF_SIZE, Hole().GetHoleRadius()) << "the neighbour is outside the hole's reach";
    Teleport(falling, fallingAt);
    Teleport(neighbour, neighbourAt);
    const int swallowedBefore = Manager().destroyedFirstCubeNum;

    ASSERT_TRUE(game->RunUntil([&] { return falling.IsDestroyed(); }, 120));
    Steps(30);
    EXPECT_FALSE(falling.GetSceneObject().IsActiveSelf());
    EXPECT_TRUE(neighbour.IsAsleep());
    EXPECT_LT(glm::distance(neighbour.GetTransform().GetPosition(), neighbourAt), 1e-4f) << "not dragged along";
    EXPECT_EQ(Manager().destroyedFirstCubeNum, swallowedBefore + 1);

    MoveHole(neighbourAt * Vec3(1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(game->RunUntil([&] { return neighbour.IsDestroyed(); }, 120));
    Steps(30);
    EXPECT_EQ(Manager().destroyedFirstCubeNum, swallowedBefore + 2);
}

TEST_F(BlocksTest, AnythingLyingOverTheOpeningFallsInWhileTheHoleStaysStill) {
    // A gem is smaller than a block: lying over the opening but outside its narrow in-hole volume,
    // it rests on the ground there unless the pull brings it in.
    for (float distance : {0.7f, 0.9f}) {
        SCOPED_TRACE(distance);
        CubeController& gem = Gem();
        ASSERT_LT(distance, Hole().GetHoleRadius()) << "over the opening";
        Teleport(gem, {distance, 0.3f, 0.0f});
        EXPECT_TRUE(game->RunUntil([&] { return gem.IsDestroyed(); }, 180)) << "it hovered over the open hole";
        Steps(10);
    }
}

TEST_F(BlocksTest, EverythingSwallowedIsReportedOnceEvenWhileItKeepsFalling) {
    CubeController& block = Block(CubeType::BLOCK);
    CubeController& gem = Gem();
    CubeController& key = Key();
    Teleport(block, {0.0f, ON_GROUND, 0.0f});
    Teleport(gem, {0.0f, 2.0f, 0.0f});  // stacked above the opening
    Teleport(key, {0.0f, 3.5f, 0.0f});
    trace.str("");
    const int blocksBefore = Manager().destroyedFirstCubeNum, gemsBefore = Manager().collectedGemNum;

    ASSERT_TRUE(game->RunUntil([&] { return block.IsDestroyed() && gem.IsDestroyed() && key.IsDestroyed(); }, 180));
    Steps(30);
    for (CubeController* cube : {&block, &gem, &key}) EXPECT_FALSE(cube->GetSceneObject().IsActiveSelf());
    EXPECT_EQ(Manager().destroyedFirstCubeNum, blocksBefore + 1);
    EXPECT_EQ(Manager().collectedGemNum, gemsBefore + 1);
    EXPECT_TRUE(Manager().keyCollected);
    EXPECT_EQ(Count("Events.Progression.AddGems"), 1);
    EXPECT_EQ(Count("Events.ChestRoom.AddKey"), 1);
    EXPECT_EQ(Count("Events.Progression.AddScore"), 3);
}

TEST_F(BlocksTest, ABlockLeavingTheOpeningReturnsToItsLayerOnlyAboveTheThreshold) {
    struct Case {
        float heightOnLeaving;
        int layer;
        bool inHole;
    };
    for (const Case& c : {Case{-0.5f, CubeController::RELEASED_CUBE_LAYER, false},
                          Case{-1.6f, CubeController::IN_HOLE_CUBE_LAYER, true}}) {
        SCOPED_TRACE(c.heightOnLeaving);
        CubeController& cube = Block(CubeType::BLOCK);
        Teleport(cube, {0.0f, ON_GROUND, 0.0f});
        Step();
        ASSERT_TRUE(cube.IsAwoken());
        ASSERT_TRUE(cube.IsInHole());
        ASSERT_EQ(Layer(cube), CubeController::IN_HOLE_CUBE_LAYER);
        // Rolled sideways out of the opening's volume, still inside the pit.
        Teleport(cube, {InHoleRadius() + 0.8f, c.heightOnLeaving, 0.0f});
        Step();
        EXPECT_EQ(Layer(cube), c.layer);
        EXPECT_EQ(cube.IsInHole(), c.inHole);
        cube.GetSceneObject().SetActive(false);
    }
}

TEST_F(BlocksTest, ABlockKnockedOverTheWallsLeavesTheLevelWithoutAFail) {
    StartPlaying();
    CubeController& normal = Block(CubeType::BLOCK);
    CubeController& lethal = Block(CubeType::LETHAL);
    CubeController& nearby = Block(CubeType::BLOCK);
    CubeController& overSideWall = Block(CubeType::BLOCK);
    const float beyond = Hole().GetPlaygroundRadius() + Hole().GetHoleRadius() + 2.0f;
    for (CubeController* cube : {&normal, &lethal, &nearby, &overSideWall}) {
        Teleport(*cube, {InHoleRadius() + 0.6f, ON_GROUND, 0.0f});  // woken by the hole
    }
    Step();
    ASSERT_TRUE(normal.IsAwoken() && lethal.IsAwoken() && nearby.IsAwoken() && overSideWall.IsAwoken());
    Teleport(normal, {0.0f, ON_GROUND, beyond});
    Teleport(lethal, {0.0f, ON_GROUND, -beyond});
    Teleport(nearby, {0.5f * FIELD_WIDTH - 1.0f, ON_GROUND, 0.0f});  // near the wall, still in reach
    // Just outside a side wall of the built level's playground: the wall stands between it and an
    // opening pressed against the wall.
    Hole().SetHoleConstraints(Hole().GetPlaygroundRadius(), 0.5f * EnvironmentController::instance->GetHorizontalSize());
    const float wall = Hole().GetWallHalfWidth();
    const Vec3 outsideSideWall(-wall - 1.0f, ON_GROUND, 4.0f);
    ASSERT_LT(1.0f, Hole().GetHoleRadius());
    ASSERT_LT(std::hypot(outsideSideWall.x, outsideSideWall.z), Hole().GetWallRadius());
    ASSERT_GT(std::hypot(outsideSideWall.x, outsideSideWall.z), Hole().GetGravityRadius()) << "not pulled back in";
    Teleport(overSideWall, outsideSideWall);
    const int destroyedBefore = Manager().destroyedFirstCubeNum;
    Steps(static_cast<int>(CubeController::OUT_OF_REACH_SECONDS / engine::Time::FIXED_DELTA_TIME) - 5);
    EXPECT_FALSE(normal.IsDestroyed()) << "not before its second out of reach";
    Steps(10);
    EXPECT_TRUE(normal.IsDestroyed());
    EXPECT_TRUE(overSideWall.IsDestroyed());
    EXPECT_EQ(Manager().destroyedFirstCubeNum, destroyedBefore + 2) << "counted as swallowed";
    EXPECT_FALSE(lethal.GetSceneObject().IsActiveSelf()) << "the red one is gone";
    EXPECT_NE(Manager().GetState(), GameManager::State::FAILED) << "without failing the level";
    EXPECT_FALSE(nearby.IsDestroyed());
}

TEST_F(BlocksTest, AReusedBlockGetsItsFullSecondBeyondTheWallsAgain) {
    StartPlaying();
    CubeController& cube = Block(CubeType::BLOCK);
    const Vec3 wakeSpot(InHoleRadius() + 0.6f, ON_GROUND, 0.0f);
    const Vec3 beyond(0.0f, ON_GROUND, Hole().GetPlaygroundRadius() + Hole().GetHoleRadius() + 2.0f);
    const int second = static_cast<int>(CubeController::OUT_OF_REACH_SECONDS / engine::Time::FIXED_DELTA_TIME);
    // Most of a second over the wall at its last use, then back to the pool.
    Teleport(cube, wakeSpot);
    Step();
    ASSERT_TRUE(cube.IsAwoken());
    Teleport(cube, beyond);
    Steps(second - 5);
    ASSERT_FALSE(cube.IsDestroyed());
    cube.GetSceneObject().SetActive(false);

    // Taken again: over the wall it has a whole second before it leaves the level.
    cube.GetSceneObject().SetActive(true);
    Teleport(cube, wakeSpot);
    Step();
    ASSERT_TRUE(cube.IsAwoken());
    Teleport(cube, beyond);
    Steps(second - 5);
    EXPECT_FALSE(cube.IsDestroyed()) << "its last use's time over the wall is forgotten";
    Steps(10);
    EXPECT_TRUE(cube.IsDestroyed());
}

TEST_F(BlocksTest, ALethalBlockInTheGravityZoneIsNotPulled) {
    CubeController& normal = Block(CubeType::BLOCK);
    CubeController& lethal = Block(CubeType::LETHAL);
    // Woken at the edge of the hole's reach, outside the opening's volume...
    const float wakeAt = InHoleRadius() + 0.6f;
    Teleport(normal, {wakeAt, ON_GROUND, 0.0f});
    Teleport(lethal, {-wakeAt, ON_GROUND, 0.0f});
    Step();
    ASSERT_TRUE(normal.IsAwoken() && lethal.IsAwoken());
    ASSERT_FALSE(normal.IsInHole() || lethal.IsInHole());
    // ...then set down in the gravity zone, where the horizontal pull acts.
    const float pullAt = CubeController::HORIZONTAL_GRAVITY_DISABLE_DISTANCE + 0.5f;
    ASSERT_LT(pullAt - 0.5f, Hole().GetGravityRadius());
    ASSERT_GT(pullAt - 0.5f, Hole().GetHoleRadius());
    Teleport(normal, {pullAt, ON_GROUND, 0.0f});
    Teleport(lethal, {-pullAt, ON_GROUND, 0.0f});
    Steps(10);

    EXPECT_TRUE(lethal.IsInGravityZone());
    const Vec3 lethalNow = lethal.GetTransform().GetPosition();
    EXPECT_NEAR(lethalNow.x, -pullAt, 0.02f);
    EXPECT_NEAR(lethalNow.z, 0.0f, 0.02f);
    EXPECT_LT(normal.GetTransform().GetPosition().x, pullAt - 0.3f) << "a normal block is pulled in";
}

TEST_F(BlocksTest, OverrideTypeSetsTheLayerAndMaterialOfTheNewType) {
    const BlockMaterialManager& materials = *BlockMaterialManager::instance;
    ASSERT_FALSE(materials.lethalBlockMaterials.empty());
    CubeController& cube = Block(CubeType::BLOCK);
    struct Case {
        CubeType type;
        int layer;
        const std::vector<std::shared_ptr<engine::Material>>* palette;
    };
    for (const Case& c :
         {Case{CubeType::LETHAL, CubeController::RELEASED_LETHAL_LAYER, &materials.lethalBlockMaterials},
          Case{CubeType::BLOCK, CubeController::RELEASED_CUBE_LAYER, &materials.normalBlockMaterials}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        cube.OverrideType(c.type);
        EXPECT_EQ(cube.GetCubeType(), c.type);
        EXPECT_EQ(Layer(cube), c.layer);
        EXPECT_TRUE(Contains(*c.palette, cube.GetMeshRenderer()->GetSharedMaterial()));
        EXPECT_NEAR(cube.GetComponent<engine::BoxCollider>()->GetSize().x, 2.0f * ASLEEP_HALF_SIZE, 1e-5f);
    }
}

TEST_F(BlocksTest, BonusBlocksTakeTheirPaletteColourByIndexFromOne) {
    const std::vector<std::shared_ptr<engine::Material>>& bonus = BlockMaterialManager::instance->bonusBlockMaterials;
    ASSERT_GE(bonus.size(), 2u);
    DecodedLevel level;
    for (int index : {1, static_cast<int>(bonus.size())}) {
        LevelBlock record;
        record.position = {static_cast<float>(index) * 2.0f, 0.0f, 0.0f};
        record.colored = true;
        record.colorIndex = index;
        level.blocks.push_back(record);
    }
    engine::SceneObject* root = LevelUtils::Build(game->GetWorld(), level);
    ASSERT_NE(root, nullptr);
    root->SetActive(true);  // blocks take their materials when enabled
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0)->GetComponent<CubeController>()->GetMeshRenderer()->GetSharedMaterial(), bonus.front());
    EXPECT_EQ(root->GetChild(1)->GetComponent<CubeController>()->GetMeshRenderer()->GetSharedMaterial(), bonus.back());
}

TEST_F(BlocksTest, ABonusColourOutsideThePaletteGivesANormalColourAndAnError) {
    const BlockMaterialManager& materials = *BlockMaterialManager::instance;
    const int paletteSize = static_cast<int>(materials.bonusBlockMaterials.size());
    for (int index : {0, paletteSize + 1}) {
        SCOPED_TRACE(index);
        // Red at its last use, then reused for a bonus block of a level file with a bad colour.
        CubeController& cube = Block(CubeType::LETHAL);
        ASSERT_TRUE(Contains(materials.lethalBlockMaterials, cube.GetMeshRenderer()->GetSharedMaterial()));
        engine::SceneObject& object = cube.GetSceneObject();
        object.SetActive(false);
        cube.SetCubeType(CubeType::BLOCK);
        cube.SetColored(true);
        cube.SetColorIndex(index);
        object.SetActive(true);
        EXPECT_TRUE(Contains(materials.normalBlockMaterials, cube.GetMeshRenderer()->GetSharedMaterial()))
            << "a normal block never keeps a red material";

        // Building such a level says so once, naming the colour.
        DecodedLevel level;
        for (int i = 0; i < 3; ++i) {
            LevelBlock record;
            record.position = {static_cast<float>(i) * 2.0f, 0.0f, 0.0f};
            record.colored = true;
            record.colorIndex = i == 1 ? index : 1;
            level.blocks.push_back(record);
        }
        engine::LogCapture log;
        engine::SceneObject* root = LevelUtils::Build(game->GetWorld(), level);
        ASSERT_NE(root, nullptr);
        root->SetActive(true);
        const std::vector<std::string> errors = log.Messages(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find("bonus colour " + std::to_string(index)), std::string::npos) << errors.front();
        EXPECT_TRUE(
            Contains(materials.normalBlockMaterials,
                     root->GetChild(1)->GetComponent<CubeController>()->GetMeshRenderer()->GetSharedMaterial()));
        EXPECT_EQ(root->GetChild(0)->GetComponent<CubeController>()->GetMeshRenderer()->GetSharedMaterial(),
                  materials.bonusBlockMaterials.front());
    }
}

TEST_F(BlocksTest, AGemStopsSpinningOnceTheHoleTouchesIt) {
    CubeController& gem = Gem();
    const GemController& spin = *gem.GetComponent<GemController>();
    Teleport(gem, {4.0f, 0.3f, 4.0f});  // out of the hole's reach
    game->RunFrame();
    const engine::Quat before = gem.GetTransform().GetRotation();
    game->RunFrames(30);
    EXPECT_NEAR(AngleBetween(before, gem.GetTransform().GetRotation()), 45.0f, 0.5f) << "90 degrees a second";

    // Touched high above the opening, it falls straight down without turning.
    Teleport(gem, {0.0f, 10.0f, 0.0f});
    Step();
    game->RunFrame();
    ASSERT_TRUE(gem.IsAwoken());
    EXPECT_FALSE(spin.IsSleeping());
    const engine::Quat touched = gem.GetTransform().GetRotation();
    game->RunFrames(10);
    EXPECT_LT(AngleBetween(touched, gem.GetTransform().GetRotation()), 0.1f);
}

TEST_F(BlocksTest, AReusedKeyBobsAndRocksAgainAroundItsRestingPose) {
    CubeController& key = Key();
    const KeyController& idle = *key.GetComponent<KeyController>();
    engine::Transform& model = key.GetSceneObject().Find("Model")->GetTransform();
    const float restHeight = model.GetLocalPosition().y;
    Teleport(key, {4.0f, ON_GROUND, 4.0f});  // out of the hole's reach
    // Touched near the top of its bob and the end of its rock.
    ASSERT_TRUE(game->RunUntil([&] { return model.GetLocalPosition().y > restHeight + 0.2f; }, 150));
    Teleport(key, {0.0f, 10.0f, 0.0f});
    Step();
    game->RunFrame();
    ASSERT_TRUE(key.IsAwoken());
    EXPECT_FALSE(idle.IsAnimating());
    const Vec3 stoppedAt = model.GetLocalPosition();
    game->RunFrames(30);
    EXPECT_EQ(model.GetLocalPosition(), stoppedAt) << "a touched key no longer bobs";

    LevelPool::instance->Recycle(&key.GetSceneObject());
    CubeController& again = Key();
    ASSERT_EQ(&again, &key) << "the pool's one key";
    Teleport(again, {4.0f, ON_GROUND, 4.0f});
    EXPECT_TRUE(idle.IsAnimating());
    float low = std::numeric_limits<float>::max(), high = -low;
    float leftmost = low, rightmost = high;
    for (int frame = 0; frame < 130; ++frame) {  // a whole bob and more than a whole rock
        game->RunFrame();
        low = std::min(low, model.GetLocalPosition().y);
        high = std::max(high, model.GetLocalPosition().y);
        const float roll = Signed(model.GetLocalEulerAngles().z);
        leftmost = std::min(leftmost, roll);
        rightmost = std::max(rightmost, roll);
    }
    EXPECT_NEAR(low, restHeight, 0.01f);
    EXPECT_NEAR(high, restHeight + KeyController::Y_MOVEMENT / 2.0f, 0.01f);
    EXPECT_NEAR(leftmost, -KeyController::ANGLE_CHANGE / 2.0f, 0.5f);
    EXPECT_NEAR(rightmost, KeyController::ANGLE_CHANGE / 2.0f, 0.5f);
}

}  // namespace
}  // namespace gameplaytest
