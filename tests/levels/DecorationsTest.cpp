// The scenery around the playground: decorations of the current road-map world, placed at every
// level build and given back at the end of the level; and billboards that keep facing world +Z.
#include <gtest/gtest.h>

#include <cmath>

#include "src/core/App.h"
#include "src/levels/VerticalBillboard.h"
#include "tests/levels/LevelTestWorld.h"

namespace leveltest {
namespace {

constexpr float EPSILON = 1e-3f;

// The playground is centred on the origin, so the length of the ground position is the distance
// from its centre; height is left out.
float GroundDistance(const SceneObject& object) {
    const Vec3 p = object.GetTransform().GetPosition();
    return std::sqrt(p.x * p.x + p.z * p.z);
}

// The search takes in inactive objects too, since pooled decorations are inactive. An object
// without a collider passes for either value.
bool AllCollidersEnabled(const SceneObject& object, bool enabled) {
    for (engine::Collider* collider : object.GetComponentsInChildren<engine::Collider>(true))
        if (collider->IsEnabled() != enabled) return false;
    return true;
}

class DecorationsTest : public ::testing::Test {
protected:
    // Places decorations the way a level build does, after the camera has been framed.
    std::vector<SceneObject*> Place(float playgroundRadius, float orthographicSize) {
        // The size has to be set before the call, because the farthest distance allowed follows
        // from it.
        game.camera->orthographicSize = orthographicSize;
        game.decorations->CreateDecorations(playgroundRadius);
        return game.decorations->GetDecorations();
    }
    size_t IdleDecorations() const {
        return game.roadMap->IdleObjects(game.roadMap->GetCurrentWorld()->fixedDecorationTemplate)->size();
    }

    LevelWorld game;
};

TEST_F(DecorationsTest, TheRoadMapPoolHoldsTwentyFiveIdleDecorationsWithCollidersOff) {
    ASSERT_TRUE(game.roadMap->DoesCurrentWorldHaveDecoration());
    const auto* idle = game.roadMap->IdleObjects(game.roadMap->GetCurrentWorld()->fixedDecorationTemplate);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->size(), 25u);
    for (const auto& decoration : *idle) {
        EXPECT_FALSE(decoration->IsActiveSelf());
        EXPECT_TRUE(AllCollidersEnabled(*decoration.Get(), false));
        EXPECT_NE(decoration->GetComponent<engine::MeshRenderer>(), nullptr);
    }
}

TEST_F(DecorationsTest, DecorationsStandInFrontOfAndBehindThePlaygroundApartFromEachOther) {
    for (int level = 0; level < 20; ++level) {
        const float radius = 8.0f + static_cast<float>(level);
        const float orthographicSize = 14.0f + static_cast<float>(level % 5) * 3.0f;
        const std::vector<SceneObject*> placed = Place(radius, orthographicSize);
        ASSERT_GE(placed.size(), 1u);
        ASSERT_LE(placed.size(), 5u);
        // Decorations keep 5 units clear of the playground, and twice the orthographic size less 5
        // limits them outward. Level 0 gives 13 to 23; level 15, with radius 23 and size 14, gives
        // 28 and 23, so the maximum puts both limits at 28.
        const float nearest = radius + 5.0f;
        const float farthest = std::max(nearest, 2.0f * orthographicSize - 5.0f);
        for (size_t i = 0; i < placed.size(); ++i) {
            const SceneObject& decoration = *placed[i];
            EXPECT_EQ(decoration.GetParent(), &game.decorations->GetSceneObject());
            EXPECT_GE(GroundDistance(decoration), nearest - EPSILON);
            EXPECT_LE(GroundDistance(decoration), farthest + EPSILON);
            const Vec3 p = decoration.GetTransform().GetPosition();
            // The sign of atan2 tells behind from in front; abs folds both sides onto one range,
            // so 60 to 120 covers both.
            const float angle = std::abs(glm::degrees(std::atan2(p.z, p.x)));
            EXPECT_GE(angle, 60.0f - EPSILON) << "never beside the playground";
            EXPECT_LE(angle, 120.0f + EPSILON);
            const float scale = decoration.GetTransform().GetLocalScale().x;
            EXPECT_GE(scale, 2.0f - EPSILON);
            EXPECT_LE(scale, 6.0f + EPSILON);
            EXPECT_TRUE(AllCollidersEnabled(decoration, true));
            // Comparing with the earlier ones alone checks every pair once.
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(glm::distance(p, placed[j]->GetTransform().GetPosition()), 6.6f);
            if (const engine::Camera* camera = engine::Camera::Main(decoration.GetWorld())) {
                // The top is taken at the generator's maximum height rather than at this
                // decoration's own, so the check does not depend on the scale drawn.
                const Vec3 top = p + Vec3(0.0f, DecorationsGenerator::DECORATION_MAX_HEIGHT, 0.0f);
                EXPECT_LE(camera->WorldToScreenPoint(top).y,
                          camera->GetPixelSize().y * (1.0f - App::GetPlayArea().countersBand))
                    << "the decoration reaches into the HUD's band";
            }
        }
        // End hands the decorations back within the call; no frame runs before the checks.
        game.events->Call<Events::Core::End>();
        EXPECT_TRUE(game.decorations->GetDecorations().empty());
        EXPECT_EQ(IdleDecorations(), 25u) << "every decoration is back in the pool";
    }
}

TEST_F(DecorationsTest, ANarrowViewPutsEveryDecorationAtTheNearestDistance) {
    // Playground radius 15 and orthographic size 8: the distance range collapses to 15 + 5.
    for (int level = 0; level < 10; ++level) {
        // Twice 8 minus 5 is 11, less than the nearest distance of 20, so the nearest distance
        // wins and no range is left to draw from.
        const std::vector<SceneObject*> placed = Place(15.0f, 8.0f);
        ASSERT_FALSE(placed.empty());
        for (SceneObject* decoration : placed) EXPECT_NEAR(GroundDistance(*decoration), 20.0f, EPSILON);
        game.events->Call<Events::Core::End>();
    }
}

TEST_F(DecorationsTest, WithoutRoomTheDrawGivesUpAndTheLevelGetsFewerDecorations) {
    // At distance 5 a whole side's arc is shorter than the spacing: one decoration in front; in
    // so small a view, one behind would reach into the HUD's band.
    const std::vector<SceneObject*> placed = Place(0.0f, 5.0f);
    // Both limits are 5 here (0 + 5 and 2 * 5 - 5). The arc from 60 to 120 degrees then measures 5
    // units from end to end, less than the 6.6 kept between decorations, so a second one cannot
    // stand on the same side.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_LT(placed[0]->GetTransform().GetPosition().z, 0.0f) << "in front of the playground";
    EXPECT_TRUE(game.log.Contains(engine::LogLevel::Info,
                                  "No free place for decoration 2 after 100 draws; this level gets 1"));
    EXPECT_EQ(IdleDecorations(), 24u) << "nothing taken for the decorations that found no place";
}

TEST_F(DecorationsTest, ABuildWithoutALevelEndInBetweenGivesTheOldDecorationsBack) {
    Place(10.0f, 20.0f);
    const std::vector<SceneObject*> second = Place(10.0f, 20.0f);
    // Were the first set not given back by the second build, its decorations would be gone from
    // this count too.
    EXPECT_EQ(IdleDecorations(), 25u - second.size());
}

TEST_F(DecorationsTest, AWorldWithoutDecorationGetsNone) {
    // With no template there is nothing to draw from: the generator has to return an empty list
    // without logging an error.
    game.roadMap->worlds.front().fixedDecorationTemplate = nullptr;
    EXPECT_TRUE(Place(10.0f, 20.0f).empty());
    EXPECT_TRUE(game.log.Messages(engine::LogLevel::Error).empty());
}

TEST_F(DecorationsTest, ALevelBuildPlacesTheScenery) {
    game.PlayCommonLevel({Block({0, 0, 0}), Block({1, 0, 0})});
    const std::vector<SceneObject*> placed = game.decorations->GetDecorations();
    EXPECT_FALSE(placed.empty());
    const float radius = game.hole->GetComponent<HoleController>()->GetPlaygroundRadius();
    for (SceneObject* decoration : placed) EXPECT_GE(GroundDistance(*decoration), radius + 5.0f - EPSILON);
}

TEST(VerticalBillboardTest, ItFacesWorldPlusZWhateverItsParentDoes) {
    engine::World world;
    SceneObject& parent = world.CreateObject("Level");
    SceneObject& label = world.CreateObject("Label", &parent);
    label.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    label.AddComponent<VerticalBillboard>();
    // The turns tilt and roll the parent as well as swing it round, so undoing the yaw alone would
    // not pass.
    for (Vec3 turn : {Vec3(30.0f, 70.0f, 10.0f), Vec3(0.0f, 180.0f, 0.0f), Vec3(-80.0f, 5.0f, 200.0f)}) {
        parent.GetTransform().SetLocalEulerAngles(turn);
        // The label is corrected while a frame runs, so one has to pass after each turn.
        world.RunFrame(FRAME);
        const engine::Transform& transform = label.GetTransform();
        // Forward alone would leave the roll about that axis open; the check of Up settles the
        // whole orientation.
        EXPECT_LT(glm::distance(transform.Forward(), Vec3(0.0f, 0.0f, 1.0f)), EPSILON);
        EXPECT_LT(glm::distance(transform.Up(), Vec3(0.0f, 1.0f, 0.0f)), EPSILON);
    }
}

}  // namespace
}  // namespace leveltest
