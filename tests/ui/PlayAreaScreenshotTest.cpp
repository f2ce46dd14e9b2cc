// What of the level a player sees, drawn offscreen into PNGs under "test-output/screens": a wide
// window shows the whole playground in a 9:16 play area, the hole dragged against a wall keeps its
// whole opening inside the wall and on screen, and a level's blocks stay clear of the HUD.
#include <algorithm>
#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Ground.h"
#include "engine/ui/Text.h"
#include "src/core/LevelPool.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

class PlayAreaScreenshotTest : public GameUiFixture {
protected:
    void StartDrawing(int width, int height) {
        CommandLine options;
        options.width = width;
        options.height = height;
        options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        WaitForInterstitialToClose();
    }
    void TearDown() override {
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
    }
    engine::Vec2 OnScreen(engine::Vec3 world) {
        const engine::Vec3 p = engine::Camera::Main(game->GetWorld())->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // On the frame, its edges included (the camera frames the side walls' lines at the edges).
    bool InsideFrame(engine::Vec2 p) const {
        return p.x >= -0.5f && p.y >= -0.5f && p.x <= frameWidth + 0.5f && p.y <= frameHeight + 0.5f;
    }
    float OpeningRadius() {
        return HoleController::instance->GetSceneObject()
            .Find("Opening")
            ->GetComponent<engine::GroundOpening>()
            ->GetWorldRadius();
    }
};

TEST_F(PlayAreaScreenshotTest, AWideWindowShowsTheWholeLevelInATallPlayArea) {
    ASSERT_NO_FATAL_FAILURE(StartDrawing(1280, 720));
    Snapshot("wide-window-level.png");
    EXPECT_EQ(frameHeight, 720);
    EXPECT_NEAR(static_cast<float>(frameWidth) / static_cast<float>(frameHeight), 9.0f / 16.0f, 0.01f)
        << "the play area keeps its phone shape";
    const HoleController& hole = *HoleController::instance;
    const float radius = hole.GetPlaygroundRadius(), halfWidth = hole.GetHalfPlaygroundHorizontalSize();
    const float halfLength = std::sqrt(radius * radius - halfWidth * halfWidth);
    // The playground's walls: the far and near arcs and both ends of each side wall.
    for (engine::Vec3 corner : {engine::Vec3(0, 0, radius), engine::Vec3(0, 0, -radius),
                                engine::Vec3(halfWidth, 0, halfLength), engine::Vec3(-halfWidth, 0, halfLength),
                                engine::Vec3(halfWidth, 0, -halfLength), engine::Vec3(-halfWidth, 0, -halfLength)}) {
        const engine::Vec2 p = OnScreen(corner);
        EXPECT_TRUE(InsideFrame(p)) << "a wall at " << corner.x << ", " << corner.z << " is drawn at " << p.x << ", "
                                    << p.y << ", off the play area";
    }
    EXPECT_TRUE(IsDark(ColourAt(OnScreen(hole.GetTransform().GetPosition())))) << "the opening is drawn";
}

TEST_F(PlayAreaScreenshotTest, TheOpeningDraggedAgainstAWallStaysWhollyInsideItAndOnScreen) {
    ASSERT_NO_FATAL_FAILURE(StartDrawing(540, 960));
    HoleController& hole = *HoleController::instance;
    // An empty field, so the drags neither win nor fail the level on the way.
    EnvironmentController& environment = *EnvironmentController::instance;
    if (engine::SceneObject* level = environment.GetCurrentLevelObject()) level->SetActive(false);
    if (engine::SceneObject* extras = environment.extraObjectsParent.Get()) extras->SetActive(false);
    ASSERT_TRUE(game->RunUntil([&] { return hole.IsStartDelayOver(); }, 120));
    struct Case {
        const char* name;
        engine::Vec2 from, step;  // screen pixels, y up
        const char* picture;
    };
    // A finger drags past a side wall, then down past the round wall's near arc (the low wall hides
    // the ground just behind it from the tilted camera).
    for (const Case& c : {Case{"the side wall", {60.0f, 300.0f}, {5.0f, 1.5f}, "opening-at-the-side-wall.png"},
                          Case{"the near arc", {270.0f, 900.0f}, {0.0f, -6.0f}, "opening-at-the-near-arc.png"}}) {
        SCOPED_TRACE(c.name);
        engine::Vec2 finger = c.from;
        game->GetScriptedInput().PointerDown(finger);
        game->RunFrame();
        for (int frame = 0; frame < 150; ++frame) {
            finger = glm::clamp(finger + c.step, engine::Vec2(5.0f), engine::Vec2(535.0f, 955.0f));
            game->GetScriptedInput().PointerMove(finger);
            game->RunFrame();
        }
        ASSERT_EQ(LevelState(), GameManager::State::PLAYING);
        Snapshot(c.picture);
        const engine::Vec3 centre = hole.GetTransform().GetPosition();
        const bool atSide = std::abs(std::abs(centre.x) - hole.GetCentreLimitHalfWidth()) < 0.05f;
        const bool atRound = std::abs(std::hypot(centre.x, centre.z) - hole.GetCentreLimitRadius()) < 0.05f;
        ASSERT_TRUE(atSide || atRound) << "the hole went against a wall";
        const float opening = OpeningRadius();
        EXPECT_LE(std::abs(centre.x) + opening, hole.GetWallHalfWidth() + 1e-3f) << "the opening crossed a side wall";
        EXPECT_LE(std::hypot(centre.x, centre.z) + opening, hole.GetWallRadius() + 1e-3f)
            << "the opening came under the round wall";
        // The opening's edge, all round, lies on screen and is drawn dark just inside.
        for (int i = 0; i < 12; ++i) {
            const float angle = glm::two_pi<float>() * static_cast<float>(i) / 12.0f;
            const engine::Vec3 edge = centre + engine::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (opening * 0.85f);
            const engine::Vec2 p = OnScreen(edge);
            EXPECT_TRUE(InsideFrame(p)) << "edge " << i << " off screen at " << p.x << ", " << p.y;
            EXPECT_TRUE(IsDark(ColourAt(p))) << "edge " << i << " is not the opening's colour at " << p.x << ", " << p.y;
        }
        game->GetScriptedInput().PointerUp(finger);
        game->RunFrame();
    }
}

TEST_F(PlayAreaScreenshotTest, TheOpeningsEdgeShowsThroughBlocksStandingBetweenItAndTheCamera) {
    ASSERT_NO_FATAL_FAILURE(StartDrawing(540, 960));
    HoleController& hole = *HoleController::instance;
    EnvironmentController& environment = *EnvironmentController::instance;
    if (engine::SceneObject* level = environment.GetCurrentLevelObject()) level->SetActive(false);
    if (engine::SceneObject* extras = environment.extraObjectsParent.Get()) extras->SetActive(false);
    const engine::Vec3 centre = hole.GetTransform().GetPosition();
    const float opening = OpeningRadius();
    // A wall of blocks five high on the camera's side of the opening, as in a tall level.
    for (int column = -2; column <= 2; ++column)
        for (int row = 0; row < 5; ++row) {
            engine::SceneObject* block = LevelPool::instance->GetCube(nullptr);
            block->GetComponent<CubeController>()->OverrideType(CubeType::BLOCK);
            block->GetComponent<engine::Rigidbody>()->SetPosition(
                centre + engine::Vec3(static_cast<float>(column), 0.5f + static_cast<float>(row), -opening - 1.0f));
        }
    game->RunFrame();
    Snapshot("opening-behind-blocks.png");
    // The far half of the edge is hidden behind the wall of blocks: its outline is drawn over them.
    int outlined = 0;
    for (int i = 1; i < 8; ++i) {
        const float angle = glm::pi<float>() * static_cast<float>(i) / 8.0f;  // the far half, +z
        const engine::Vec3 edge = centre + engine::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (opening + 0.06f);
        const engine::Vec3 colour = ColourAt(OnScreen(edge));
        outlined += colour.r > 225.0f && colour.g > 225.0f && colour.b > 225.0f;
    }
    EXPECT_GE(outlined, 5) << "the hidden edge is not outlined";
}

TEST_F(PlayAreaScreenshotTest, TheOpeningIsDarkestInTheMiddleAndLighterTowardsItsRimAllRound) {
    ASSERT_NO_FATAL_FAILURE(StartDrawing(540, 960));
    const engine::Vec3 centre = HoleController::instance->GetTransform().GetPosition();
    const float opening = OpeningRadius();
    Snapshot("opening-look.png");
    const auto brightness = [this](engine::Vec3 world) {
        const engine::Vec3 c = ColourAt(OnScreen(world));
        return (c.r + c.g + c.b) / 3.0f;
    };
    const float middle = brightness(centre);
    EXPECT_LT(middle, 40.0f) << "the middle of the opening is not dark";
    // Near the rim on every side, the near one (-z, where the camera looks deep into the pit) too.
    for (const engine::Vec3 side : {engine::Vec3(1, 0, 0), engine::Vec3(-1, 0, 0), engine::Vec3(0, 0, 1), engine::Vec3(0, 0, -1)}) {
        SCOPED_TRACE(testing::Message() << "towards " << side.x << "," << side.z);
        const float halfway = brightness(centre + side * opening * 0.5f);
        const float nearRim = brightness(centre + side * opening * 0.8f);
        EXPECT_GT(halfway, middle + 3.0f) << "no gradient from the middle";
        EXPECT_GT(nearRim, halfway + 15.0f) << "not lighter towards the rim";
    }
    // The ground beside the opening stays light: the rim's shadow fades out.
    EXPECT_GT(brightness(centre + engine::Vec3(opening + 0.8f, 0.0f, 0.0f)), 150.0f);
}

TEST_F(PlayAreaScreenshotTest, ASwallowedBlocksPointsRiseFromTheHole) {
    ASSERT_NO_FATAL_FAILURE(StartDrawing(540, 960));
    TouchLevel();
    ASSERT_EQ(LevelState(), GameManager::State::PLAYING);
    engine::SceneObject* block = LevelPool::instance->GetCube(nullptr);
    block->GetComponent<CubeController>()->OverrideType(CubeType::BLOCK);
    GameManager::instance->CubeDestroyed(*block->GetComponent<CubeController>());
    RunSeconds(0.2f);
    const engine::SceneObject* shown = nullptr;
    for (const auto& child : Object("HolePoints").Children())
        if (child->IsActiveSelf()) shown = child.get();
    ASSERT_NE(shown, nullptr) << "no points over the hole";
    EXPECT_EQ(shown->GetComponent<engine::Text>()->text, "+1");
    Snapshot("points-at-hole.png");
    const engine::Rect rect = shown->GetComponent<engine::RectTransform>()->GetScreenRect();
    const engine::Vec2 hole = OnScreen(HoleController::instance->GetTransform().GetPosition());
    EXPECT_NEAR(rect.Center().x, hole.x, 20.0f) << "straight above the hole";
    EXPECT_GT(rect.Center().y, hole.y + 30.0f) << "risen above it";
    int dark = 0;
    for (float y = rect.min.y; y < rect.max.y; y += 1.0f)
        for (float x = rect.min.x; x < rect.max.x; x += 1.0f) dark += IsDark(ColourAt({x, y}));
    EXPECT_GT(dark, 30) << "the points are not drawn";
    RunSeconds(0.6f);
    EXPECT_FALSE(shown->IsActiveSelf()) << "it fades away";
}

}  // namespace
}  // namespace menustest
