// The main camera in the assembled game: the framing of a level, the far-clip switch behind
// full-screen menus, and the rotation at each level start.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/gameplay/CameraController.h"
#include "tests/gameplay/GameplayFixture.h"

namespace gameplaytest {
namespace {

constexpr float PORTRAIT = 9.0f / 16.0f;

// Degrees between two rotations.
float AngleBetween(engine::Quat a, engine::Quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

class CameraControllerTest : public GameFixture {
protected:
    CameraController& Controller() { return *CameraController::instance; }
};

TEST_F(CameraControllerTest, ALevelFillsTheWidthWithItsNearEdgeAFifthUpTheView) {
    engine::Camera& camera = MainCamera();
    camera.SetAspect(PORTRAIT);
    struct Case {
        float width, orthographicSize;
    };
    for (const Case& c : {Case{20.0f, 17.78f}, Case{14.0f, 12.44f}, Case{31.5f, 28.0f}}) {
        SCOPED_TRACE(c.width);
        const float nearEdge = -0.75f * c.width;
        Controller().SetCameraPosition(c.width, nearEdge);
        EXPECT_NEAR(camera.orthographicSize, c.orthographicSize, 0.005f);
        const Vec3 middle = camera.WorldToViewportPoint({0.0f, 0.0f, nearEdge});
        EXPECT_NEAR(middle.x, 0.5f, 1e-4f);
        EXPECT_NEAR(middle.y, CameraController::VIEWPORT_VERTICAL_START_RATIO, 1e-4f);
        EXPECT_NEAR(camera.WorldToViewportPoint({-0.5f * c.width, 0.0f, nearEdge}).x, 0.0f, 1e-4f);
        EXPECT_NEAR(camera.WorldToViewportPoint({0.5f * c.width, 0.0f, nearEdge}).x, 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(camera.GetTransform().GetLocalPosition().y, Controller().initialPosition.y);
    }
}

TEST_F(CameraControllerTest, AFullScreenMenuStopsDrawingTheWorldUntilItCloses) {
    engine::Camera& camera = MainCamera();
    const float recorded = camera.farClipPlane;
    ASSERT_GT(recorded, 1.0f);
    Bus().Call<Events::UI::WorldOccluded>();
    EXPECT_FLOAT_EQ(camera.farClipPlane, 1.0f);
    Bus().Call<Events::UI::WorldOccluded>();  // a second menu over the first
    Bus().Call<Events::UI::WorldNoLongerOccluded>();
    EXPECT_FLOAT_EQ(camera.farClipPlane, recorded) << "the distance recorded at start, not the occluded one";
}

TEST_F(CameraControllerTest, EveryLevelStartsWithTheCameraAtItsInitialAngles) {
    engine::Camera& camera = MainCamera();
    const engine::Quat initial = engine::QuatFromEuler(Controller().initialAngles);
    ASSERT_LT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 0.01f);
    Bus().Call(Events::Skins::SkinPreviewStart("Hole"));
    game->RunFrames(30);
    ASSERT_GT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 5.0f) << "the preview turned it";

    RestartLevel();
    EXPECT_LT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 0.01f);
    EXPECT_NEAR(camera.orthographicSize, EnvironmentController::instance->GetHorizontalSize() / camera.GetAspect() * 0.5f,
                1e-3f)
        << "framed for the new level, not the preview";
}

}  // namespace
}  // namespace gameplaytest
