// The hole in the assembled game: the playground it is kept in, its start position and size per
// level, its particles after a win, and its pickup circles at a new level.
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "engine/tween/TweenManager.h"
#include "tests/gameplay/GameplayFixture.h"

namespace gameplaytest {
namespace {

// Absolute tolerance for positions and scales. Checks against rounded expected values, or on a
// position after many frames of dragging, pass the wider 1e-3f instead.
constexpr float EPSILON = 1e-4f;

bool Near(Vec3 a, Vec3 b, float tolerance = EPSILON) { return glm::distance(a, b) < tolerance; }

// Horizontal distance from the playground's centre. Height is ignored, so the result can be
// compared directly with the playground's radius.
float Ground(Vec3 p) { return std::hypot(p.x, p.z); }

class HoleTest : public GameFixture {
protected:
    // The lookups are dereferenced unchecked, so kind must name an existing child of
    // "ShredParticles" that carries a particle system.
    engine::ParticleSystem& Shred(const char* kind) {
        engine::SceneObject* shred = Hole().GetSceneObject().Find("ShredParticles");
        return *shred->Find(kind)->GetComponent<engine::ParticleSystem>();
    }
};

// The clamp has a fixed order, circle first and band second, and the height is dropped to 0. With
// radius 10 and half width 7, the point (12, -1, 5) lies 13 from the centre, is scaled by 10/13 to
// (9.23, 0, 3.846), and then only its x is cut to 7. Cutting x first would give (7, 0, 5), which
// is already inside the circle, so that case fails if the two steps are swapped.
TEST_F(HoleTest, PositionsAreKeptInsideTheCircleThenTheBandAtGroundLevel) {
    Hole().SetHoleConstraints(10.0f, 7.0f);
    struct Case {
        const char* name;
        Vec3 wanted, kept;
    };
    const Case cases[] = {
        {"inside, lifted", {1, 2, -3}, {1, 0, -3}},
        {"outward along z", {0, 0, -14}, {0, 0, -10}},
        {"outward on a diagonal: onto the circle", {6, 0, -12}, {4.472136f, 0, -8.944272f}},
        {"sideways inside the circle: onto the band's edge", {8.5f, 0, 1}, {7, 0, 1}},
        {"beyond both: the circle, then the band", {12, -1, 5}, {7, 0, 3.846154f}},
        {"far along z is not clamped by the band", {0, 0, 9.5f}, {0, 0, 9.5f}},
    };
    for (const Case& c : cases) {
        // CheckConstraints corrects its argument in place, so each case works on a copy and the
        // table keeps the wanted position.
        Vec3 position = c.wanted;
        Hole().CheckConstraints(position);
        EXPECT_TRUE(Near(position, c.kept, 1e-3f))
            << c.name << ": got " << position.x << ", " << position.y << ", " << position.z;
    }
}

TEST_F(HoleTest, ADragPastTheCircleSlidesAlongItAndStopsAtTheBandsEdge) {
    ClearField();
    // The same proportions of the field's width that TheLevelsWidthSetsTheHolesStartAndScale uses.
    // The half width is smaller than the radius, so the band cuts the circle at its sides and a
    // sideways drag meets both limits.
    const float radius = 0.75f * FIELD_WIDTH, halfWidth = 0.5f * FIELD_WIDTH;
    Hole().SetHoleConstraints(radius, halfWidth);
    Manager().SetLevelConditions(100, 0, false);  // never won while dragging
    StartPlaying();
    engine::Rigidbody* body = Hole().GetComponent<engine::Rigidbody>();
    bool slidOnTheCircle = false;
    engine::Vec2 finger = ScreenCentre();
    // 240 frames move the finger 960 pixels to the right and 240 down, far enough to push the hole
    // through both limits. The bounds are checked after each frame, so a single overshoot fails
    // the test even if the next frame corrects it.
    for (int frame = 0; frame < 240; ++frame) {
        finger += engine::Vec2(4.0f, -1.0f);  // mostly to the right, a little towards the camera
        game->GetScriptedInput().PointerMove(finger);
        game->RunFrame();
        const Vec3 p = body->GetPosition();
        ASSERT_LE(Ground(p), radius + 1e-3f) << "frame " << frame;
        ASSERT_LE(std::abs(p.x), halfWidth + EPSILON) << "frame " << frame;
        ASSERT_NEAR(p.y, 0.0f, EPSILON);
        // The half-unit margins leave out the middle of the field and the corner where circle and
        // band meet. Without them a hole that merely ended in that corner, which lies on the
        // circle too, would count as having slid.
        if (std::abs(Ground(p) - radius) < 1e-3f && p.x > 0.5f && p.x < halfWidth - 0.5f) slidOnTheCircle = true;
    }
    EXPECT_TRUE(slidOnTheCircle) << "the hole went along the circle towards the side";
    EXPECT_NEAR(body->GetPosition().x, halfWidth, 1e-3f) << "and stopped at the band's edge";
    EXPECT_EQ(Manager().GetState(), GameManager::State::PLAYING);
}

// For a width of 15 the radius is 11.25 and the hole starts at z = -9; for 25 they are 18.75 and
// -15. Ten more units of width raise the scale from 0.75 to 0.916667.
TEST_F(HoleTest, TheLevelsWidthSetsTheHolesStartAndScale) {
    struct Case {
        float width, scale;
    };
    float radiusPerScale = 0.0f;  // the opening's radius grows with its scale, level after level
    for (const Case& c : {Case{15.0f, 0.75f}, Case{25.0f, 0.916667f}}) {
        SCOPED_TRACE(c.width);
        // Only x and z follow the level's width, so the height scale is noted first and must come
        // out unchanged.
        const float heightBefore = Hole().GetTransform().GetLocalScale().y;
        Hole().SetHoleConstraints(0.75f * c.width, 0.5f * c.width);
        const Vec3 start(0.0f, 0.0f, -0.8f * 0.75f * c.width);
        EXPECT_TRUE(Near(Hole().GetComponent<engine::Rigidbody>()->GetPosition(), start));
        // The body and the transform are both read with no frame run in between:
        // SetHoleConstraints has to move the two together, not leave one to catch up at the next
        // physics step.
        EXPECT_TRUE(Near(Hole().GetTransform().GetPosition(), start));
        const Vec3 scale = Hole().GetTransform().GetLocalScale();
        EXPECT_NEAR(scale.x, c.scale, EPSILON);
        EXPECT_NEAR(scale.z, c.scale, EPSILON);
        EXPECT_FLOAT_EQ(scale.y, heightBefore);
        EXPECT_FLOAT_EQ(Hole().GetPlaygroundRadius(), 0.75f * c.width);
        EXPECT_FLOAT_EQ(Hole().GetHalfPlaygroundHorizontalSize(), 0.5f * c.width);
        const float radius = Hole().GetHoleRadius();
        ASSERT_GT(radius, 0.0f);
        // The first width only measures the ratio, so its own comparison holds trivially; the
        // second width is the one that tests it.
        if (radiusPerScale == 0.0f) radiusPerScale = radius / scale.x;
        EXPECT_NEAR(radius, radiusPerScale * scale.x, EPSILON);
        // The wall must stay outside the hole's rim even when the hole's centre stands on the
        // playground's edge.
        EXPECT_GT(Hole().GetWallRadius(), Hole().GetPlaygroundRadius() + radius);
    }
}

TEST_F(HoleTest, ALethalBlockSwallowedAfterTheWinMakesNoParticles) {
    engine::ParticleSystem& lethal = Shred("Lethal");
    engine::ParticleSystem& normal = Shred("Normal");
    // One block is enough to win, so the ordinary block below can complete the level while the
    // lethal one's fail is still pending.
    Manager().SetLevelConditions(1, 0, false);
    StartPlaying();
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    EXPECT_EQ(lethal.AliveCount(), 100) << "while playing";
    Manager().CubeDestroyed(Block(CubeType::BLOCK));  // completes the level within the fail delay
    // CubeDestroyed only records the block; the verdict is reached when a frame runs.
    game->RunFrame();
    ASSERT_EQ(Manager().GetState(), GameManager::State::WON);

    // Particles from the blocks swallowed before the win are still alive and would be counted in
    // the checks below.
    lethal.Clear();
    normal.Clear();
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    EXPECT_EQ(lethal.AliveCount(), 0);
    Manager().CubeDestroyed(Block(CubeType::BLOCK));
    EXPECT_EQ(normal.AliveCount(), 10) << "other blocks still shred after the win";
}

TEST_F(HoleTest, EachLevelStartsWithOnlyThePermanentPickupCircle) {
    engine::SceneObject& circles = *Hole().GetSceneObject().Find("PickupCircles");
    ASSERT_EQ(circles.GetChildCount(), 1);
    engine::SceneObject* permanent = circles.GetChild(0);
    // With five gems asked for, the two swallowed below leave the level unfinished and no win
    // interferes.
    Manager().SetLevelConditions(1, 5, false);
    StartPlaying();
    Manager().CubeDestroyed(Gem());
    Manager().CubeDestroyed(Gem());
    ASSERT_EQ(circles.GetChildCount(), 3);
    // Fades cut short, as a fail's slow motion leaves them when the next level comes: only the
    // level start takes these circles back.
    for (int i = 1; i < circles.GetChildCount(); ++i) game->GetWorld().Tweens().Kill(circles.GetChild(i));
    // Half a second of frames shows that nothing takes the circles back on its own once their
    // tweens are gone, so the return checked below is the work of the level start.
    game->RunFrames(30);
    ASSERT_EQ(circles.GetChildCount(), 3);

    RestartLevel();
    EXPECT_EQ(circles.GetChildCount(), 1);
    // The same object must survive, not merely one circle: a restart that pooled the permanent
    // circle and kept another would also leave a count of 1.
    EXPECT_EQ(circles.GetChild(0), permanent);
    EXPECT_TRUE(circles.IsActiveSelf());
}

TEST_F(HoleTest, PickupCirclesOfAFailedLevelStopAtTheNextLevelStart) {
    engine::SceneObject& circles = *Hole().GetSceneObject().Find("PickupCircles");
    engine::TweenManager& tweens = game->GetWorld().Tweens();
    Manager().SetLevelConditions(1, 5, false);
    StartPlaying();
    // Gems still falling in during the fail's slow motion: their circles grow ten times slower.
    Manager().CubeDestroyed(Block(CubeType::LETHAL));
    ASSERT_TRUE(RunUntilVerdict());
    ASSERT_EQ(Manager().GetState(), GameManager::State::FAILED);
    // One second, longer than the three quarters of a second the slowdown takes, so the time scale
    // has settled before the gems are swallowed.
    game->RunFrames(60);
    ASSERT_LT(game->GetWorld().GetTime().timeScale, 0.2f);
    Manager().CubeDestroyed(Gem());
    Manager().CubeDestroyed(Gem());
    // Handles are kept instead of plain pointers, so that the checks after the restart can first
    // ask whether each circle still exists.
    std::vector<engine::Handle<engine::SceneObject>> playing;
    // Child 0 is the permanent circle, so the circles of the two gems start at index 1.
    for (int i = 1; i < circles.GetChildCount(); ++i) playing.emplace_back(circles.GetChild(i));
    ASSERT_EQ(playing.size(), 2u);
    for (const auto& circle : playing) ASSERT_TRUE(tweens.IsTweening(circle.Get()));

    // -1 marks that the listener has not run. The final check for 0 therefore also proves that
    // Init was raised during the restart.
    int stillTweeningAtStart = -1;
    Bus().AddListener<Events::Core::Init>(this, [&] {
        stillTweeningAtStart = 0;
        for (const auto& circle : playing) stillTweeningAtStart += tweens.IsTweening(circle.Get());
    });
    engine::LogCapture log;
    RestartLevel();
    EXPECT_EQ(stillTweeningAtStart, 0) << "the next level starts with no circle growing or fading";
    for (const auto& circle : playing) {
        ASSERT_TRUE(circle.IsValid());
        EXPECT_FALSE(circle->IsActiveSelf()) << "back in the pool";
        EXPECT_FALSE(tweens.IsTweening(circle.Get()));
    }
    for (const std::string& warning : log.Messages(engine::LogLevel::Warning))
        EXPECT_EQ(warning.find("already in its pool"), std::string::npos) << "a circle returned twice: " << warning;
    // The listener captures locals of this test by reference, so it is taken off the bus before
    // they go out of scope.
    Bus().RemoveListeners(this);
}

}  // namespace
}  // namespace gameplaytest
