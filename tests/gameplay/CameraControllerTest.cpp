// The main camera in the assembled game: the framing of a level, the far-clip switch behind
// full-screen menus, and the rotation at each level start.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/UiSystem.h"
#include "src/core/App.h"
#include "src/gameplay/CameraController.h"
#include "tests/gameplay/GameplayFixture.h"

namespace gameplaytest {
namespace {

// Each test drives the camera controller directly or through bus events, then judges the result
// from the live camera. The framing tests project world points back through the camera, so they
// check where walls and blocks land in the viewport and not the formula that placed them. The
// later tests read a value before raising events and compare against it afterwards, so that
// reading must come before the first event.
constexpr float PORTRAIT = 9.0f / 16.0f;

// Degrees between two rotations.
float AngleBetween(engine::Quat a, engine::Quat b) {
    // A rotation and its negated quaternion are the same turn, hence the absolute value. Rounding
    // can push the dot product just past 1, where acos gives NaN, so it is capped. A dot of 0.5
    // gives acos 60 degrees, doubled to 120.
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

class CameraControllerTest : public GameFixture {
protected:
    CameraController& Controller() { return *CameraController::instance; }
};

TEST_F(CameraControllerTest, ALevelIsFramedWithItsWallsOnScreenAndItsBlocksBelowTheHudsTopBand) {
    engine::Camera& camera = MainCamera();
    camera.SetAspect(PORTRAIT);
    const float band = App::GetPlayArea().hudTopBand;
    ASSERT_GT(band, 0.1f);
    using Frame = CameraController::LevelFrame;
    // The walls are the same in each case, so only the blocks' bounds change which limit decides
    // the zoom.
    auto frame = [](Vec3 blocksCentre, Vec3 blocksExtents) {
        return Frame{10.0f, 14.0f, 0.6f, engine::Bounds{blocksCentre, blocksExtents}};
    };
    struct Case {
        const char* name;
        Frame frame;
        bool widthDecides;  // else the blocks' far top decides, at the band's edge
    };
    for (const Case& c : {Case{"a low level in the middle", frame({0, 1, 0}, {5, 1, 5}), true},
                          Case{"blocks reaching the far edge", frame({0, 3, 5}, {9, 3, 8}), false},
                          Case{"a tower", frame({0, 9, 0}, {2, 9, 2}), false}}) {
        SCOPED_TRACE(c.name);
        Controller().SetCameraPosition(c.frame);
        const Frame& f = c.frame;
        // The wall's nearest point to the viewer is pinned at a fixed height on screen, whichever
        // limit decides the zoom.
        const Vec3 nearArc = camera.WorldToViewportPoint({0.0f, 0.0f, -f.wallRadius});
        EXPECT_NEAR(nearArc.x, 0.5f, 1e-4f);
        EXPECT_NEAR(nearArc.y, CameraController::VIEWPORT_VERTICAL_START_RATIO, 1e-4f);
        EXPECT_LE(camera.WorldToViewportPoint({0.0f, f.wallHeight, f.wallRadius}).y, 1.0f) << "the far arc on screen";
        const float left = camera.WorldToViewportPoint({-f.wallHalfWidth, 0.0f, 0.0f}).x;
        const float right = camera.WorldToViewportPoint({f.wallHalfWidth, 0.0f, 0.0f}).x;
        EXPECT_GE(left, -1e-4f);
        EXPECT_LE(right, 1.0f + 1e-4f);
        const engine::Vec3 top = f.blocks.Max();
        // Both far top corners are projected and the higher one counts. For the tower they are at
        // x 2 and -2, height 18, z 2.
        const float blocksTop = std::max(camera.WorldToViewportPoint({top.x, top.y, top.z}).y,
                                         camera.WorldToViewportPoint({-top.x, top.y, top.z}).y);
        EXPECT_LE(blocksTop, 1.0f - band + 1e-4f) << "the blocks reach into the HUD";
        // An equality on the deciding limit catches a camera zoomed out too far, which the upper
        // bounds above would let through.
        if (c.widthDecides)
            EXPECT_NEAR(right, 1.0f, 1e-4f) << "the walls fill the width";
        else
            EXPECT_NEAR(blocksTop, 1.0f - band, 1e-4f) << "zoomed out no further than the blocks need";
        EXPECT_FLOAT_EQ(camera.GetTransform().GetLocalPosition().y, Controller().initialPosition.y);
    }
}

TEST_F(CameraControllerTest, ACutOutAtTheTopMovesTheHudsBandDownAndTheBlocksWithIt) {
    engine::Camera& camera = MainCamera();
    camera.SetAspect(PORTRAIT);
    engine::UiSystem& ui = game->GetWorld().GetExtension<engine::UiSystem>();
    const engine::Vec2 screen = ui.GetScreenSize();
    // The safe area loses the top tenth of the screen height.
    ui.SetSafeArea(engine::Rect{engine::Vec2(0.0f), screen - engine::Vec2(0.0f, 0.1f * screen.y)});
    // These blocks are the far-edge case from the test above, where the band decides the zoom, so
    // a lowered band must show in the result.
    const CameraController::LevelFrame frame{10.0f, 14.0f, 0.6f, engine::Bounds{{0, 3, 5}, {9, 3, 8}}};
    Controller().SetCameraPosition(frame);
    // The framing is already done, so the band read below is the one without a cut-out, and the
    // 0.1 is subtracted separately.
    ui.ResetSafeArea();
    const float top = camera.WorldToViewportPoint(frame.blocks.Max()).y;
    EXPECT_NEAR(top, 1.0f - App::GetPlayArea().hudTopBand - 0.1f, 1e-3f) << "the band starts below the cut-out";
}

TEST_F(CameraControllerTest, AFullScreenMenuStopsDrawingTheWorldUntilItCloses) {
    engine::Camera& camera = MainCamera();
    const float recorded = camera.farClipPlane;
    // A recorded distance of 1 or less would make the switch to 1 below prove nothing.
    ASSERT_GT(recorded, 1.0f);
    Bus().Call<Events::UI::WorldOccluded>();
    EXPECT_FLOAT_EQ(camera.farClipPlane, 1.0f);
    // The far plane is already 1 here; recording it again would lose the real distance. One
    // closing event is enough to restore it.
    Bus().Call<Events::UI::WorldOccluded>();  // a second menu over the first
    Bus().Call<Events::UI::WorldNoLongerOccluded>();
    EXPECT_FLOAT_EQ(camera.farClipPlane, recorded) << "the distance recorded at start, not the occluded one";
}

TEST_F(CameraControllerTest, EveryLevelStartsWithTheCameraAtItsInitialAngles) {
    engine::Camera& camera = MainCamera();
    // Read before the preview, which may change the size.
    const float framed = camera.orthographicSize;
    const engine::Quat initial = engine::QuatFromEuler(Controller().initialAngles);
    ASSERT_LT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 0.01f);
    Bus().Call(Events::Skins::SkinPreviewStart("Hole"));
    game->RunFrames(30);
    // Without a clear turn here, the check after the restart would pass even if nothing reset the
    // angles.
    ASSERT_GT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 5.0f) << "the preview turned it";

    RestartLevel();
    EXPECT_LT(AngleBetween(camera.GetTransform().GetLocalRotation(), initial), 0.01f);
    EXPECT_NEAR(camera.orthographicSize, framed, 1e-3f) << "framed for the level again, not the preview";
}

}  // namespace
}  // namespace gameplaytest
