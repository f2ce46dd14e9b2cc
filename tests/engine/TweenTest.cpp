/*
 * Steps a TweenManager by hand, without a world or frame loop, and compares tweened local
 * variables with values worked out in advance. Update takes the scaled and the unscaled time step,
 * and a tween follows one of the two. Builders configure a tween or sequence and convert to a
 * handle, through which it is later paused, completed, killed or queried. Eases and curves are
 * checked first as plain functions; the manager tests mostly use a linear ease from 0 to 10 over
 * one second, so the value is ten times the time played. Tweens hold pointers or references to the
 * locals, which must stay in place while the manager updates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenManager.h"

using engine::AnimationCurve;
using engine::Ease;
using engine::Keyframe;
using engine::LogCapture;
using engine::LogLevel;
using engine::LoopType;
using engine::SequenceHandle;
using engine::TweenHandle;
using engine::TweenManager;

namespace {

constexpr float TOLERANCE = 1e-4f;  // in the tested value's own unit

// Linear float tween on `value`, the usual shape of the tests below.
engine::TweenBuilder Linear(TweenManager& tweens, float& value, float end, float seconds) {
    // The tween gets the address of the caller's variable and writes to it in later updates, so
    // the variable must outlive the tween or the last Update.
    return tweens.To(&value, end, seconds).SetEase(Ease::Linear);
}

// Matches part of a message, so the tests depend on a key word and not on the full wording.
bool Logged(const LogCapture& capture, LogLevel level, const std::string& part) {
    for (const std::string& message : capture.Messages(level))
        if (message.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// ---- Eases and curves ---------------------------------------------------------------------------

TEST(Ease, EveryEaseHitsExactEndPointsAndRoundTripsItsName) {
    // The cast relies on the enum values running from 0 to EASE_COUNT - 1 without gaps.
    for (int i = 0; i < engine::EASE_COUNT; ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(engine::EaseName(ease)));
        // Compared exactly and not within a tolerance, because a finished tween is expected to
        // land on its end value to the bit.
        EXPECT_EQ(engine::Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(engine::Evaluate(ease, 1.0f), 1.0f);
        EXPECT_EQ(engine::Evaluate(ease, -0.5f), 0.0f);  // clamped
        EXPECT_EQ(engine::Evaluate(ease, 1.5f), 1.0f);
        EXPECT_EQ(engine::EaseFromName(engine::EaseName(ease)), ease);
    }
    EXPECT_EQ(engine::EaseFromName("OutElastic"), Ease::OutElastic);
    EXPECT_EQ(engine::EaseFromName("InOutSine"), Ease::InOutSine);
    // Names must match in full: wrong case, a trailing space, a partial name and an empty string
    // all give no ease.
    for (const char* wrong : {"outElastic", "OutElastic ", "Elastic", ""})
        EXPECT_FALSE(engine::EaseFromName(wrong)) << wrong;
}

TEST(Ease, ShapesBetweenTheEnds) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The in-out forms play the in form at double speed and half height, then mirror it: InOutQuad
    // at 0.25 is 0.5 squared / 2 = 0.125, and at 0.75 it is 1 - 0.125 = 0.875. In and out forms
    // mirror each other too: InBounce at 0.5 is 1 - 0.765625 = 0.234375, and InOutBounce at 0.25
    // is half of that.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.5f, 0.5f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, -0.0876975f},     // dips below 0 before moving
        {Ease::OutBack, 0.5f, 1.0876975f},     // overshoots 1 before settling
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutElastic, 0.1f, 1.25f},
        {Ease::InElastic, 0.9f, -0.25f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.expected, TOLERANCE) << engine::EaseName(c.ease) << " at " << c.t;
}

TEST(AnimationCurve, HermiteSegmentsClampedOutsideTheKeys) {
    // Given out of order on purpose: the curve sorts its keys.
    const AnimationCurve hill({{3.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f, 0.0f}});
    struct Case {
        float time;
        float expected;
    };
    // With flat tangents a segment follows 3u² - 2u³. At 0.25 s that is 0.1875 - 0.03125 =
    // 0.15625, times the rise of 2 gives 0.3125. The times -1 and 9 lie outside the keys and take
    // the value of the nearest one.
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.3125f}, {0.5f, 1.0f},
                          {1.0f, 2.0f},  {2.0f, 1.0f}, {3.0f, 0.0f},     {9.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(hill.Evaluate(c.time), c.expected, TOLERANCE) << "t=" << c.time;

    // Tangents are slopes per second, so a two-second segment scales them by 2.
    const AnimationCurve launch({{0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.0f, 0.0f}});
    // Half-way through, the start tangent has weight 0.125. Times the slope of 2 and the segment
    // length of 2 s, that gives 0.5; without the length factor it would be 0.25.
    EXPECT_NEAR(launch.Evaluate(1.0f), 0.5f, TOLERANCE);
    EXPECT_NEAR(AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f).Evaluate(0.3f), 0.3f, TOLERANCE);

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite outgoing tangent marks a step: the value holds until the next key is reached.
    // Put into the Hermite formula, it would give no finite result.
    const AnimationCurve stepped({{0.0f, 1.0f, 0.0f, inf}, {1.0f, 5.0f, 0.0f, 0.0f}});
    EXPECT_EQ(stepped.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
    // A curve without keys evaluates to 0 instead of reading a key that does not exist.
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurve, DrivesTweenProgressAsAnEase) {
    TweenManager tweens;
    float x = 0.0f;
    // A pop: overshoots to twice the end value half-way, then settles.
    tweens.To(&x, 10.0f, 1.0f).SetEase(AnimationCurve({{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 1.0f}}));
    // Keys given without tangents are flat. 0.125 s is a quarter of the first segment, so the
    // curve gives 0.15625 * 2 = 0.3125 and x is 3.125. Curve values above 1 are not clamped, so x
    // reaches 20 at 0.5 s.
    tweens.Update(0.125f, 0.125f);
    EXPECT_NEAR(x, 3.125f, TOLERANCE);
    tweens.Update(0.375f, 0.375f);
    EXPECT_NEAR(x, 20.0f, TOLERANCE);
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(x, 10.0f);
}

// ---- Single tweens ------------------------------------------------------------------------------

TEST(Tween, DelayDefersTheStartValueAndTheFirstWrite) {
    TweenManager tweens;
    float x = 0.0f;
    int writes = 0;
    int completes = 0;
    // The getter and setter form lets the test count writes, which a plain pointer could not show.
    TweenHandle tween = tweens.To([&] { return x; }, [&](float v) { x = v, ++writes; }, 10.0f, 1.0f)
                            .SetEase(Ease::Linear)
                            .SetDelay(0.5f)
                            .OnComplete([&] { ++completes; });
    x = 4.0f;  // changed during the delay: the tween must start from here
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(writes, 0);
    tweens.Update(0.5f, 0.5f);  // the delay ends 0.25 s into this frame; the rest plays
    // Of the 0.75 s passed, 0.5 s was delay, so 0.25 s has played: 4 + 0.25 * (10 - 4) = 5.5.
    // Starting from the value at creation would give 2.5.
    EXPECT_NEAR(x, 5.5f, TOLERANCE);
    // Elapsed counts playing time only, without the delay.
    EXPECT_NEAR(tweens.Elapsed(tween), 0.25f, TOLERANCE);
    tweens.Update(0.75f, 0.75f);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tweens.IsActive(tween));
    // The finished tween has already left the manager, so a further update must not complete it
    // again.
    tweens.Update(1.0f, 1.0f);
    EXPECT_EQ(completes, 1);
}

TEST(Tween, ZeroDurationCompletesOnFirstUpdateEvenWithoutTime) {
    TweenManager tweens;
    float x = 1.0f;
    int completes = 0;
    TweenHandle tween = tweens.To(&x, 7.0f, 0.0f).OnComplete([&] { ++completes; });
    // Progress as elapsed / duration would be 0 / 0 here, so a zero duration has to count as
    // finished even on a step without time.
    tweens.Update(0.0f, 0.0f);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tweens.IsActive(tween));
}

TEST(Tween, LoopTypesAtChosenTimes) {
    struct Check {
        float time;
        float value;
    };
    struct Case {
        const char* name;
        LoopType type;
        int loops;
        Ease ease;
        std::vector<Check> checks;
        float final;
    };
    // At 1.25 s each type is a quarter into its second loop: restart shows 2.5 again, yoyo runs
    // back to 7.5, and incremental adds the first loop's 10 to reach 12.5. A yoyo ends at 10 after
    // an odd number of loops and at 0 after an even number.
    const Case cases[] = {
        {"restart", LoopType::Restart, 3, Ease::Linear, {{0.25f, 2.5f}, {1.25f, 2.5f}, {2.5f, 5.0f}}, 10.0f},
        {"yoyo", LoopType::Yoyo, 2, Ease::Linear, {{0.25f, 2.5f}, {1.25f, 7.5f}, {1.75f, 2.5f}}, 0.0f},
        {"yoyo odd", LoopType::Yoyo, 3, Ease::Linear, {{1.5f, 5.0f}, {2.25f, 2.5f}}, 10.0f},
        // Backwards the eased path is retraced: 1.25 s shows what 0.75 s showed.
        {"yoyo eased", LoopType::Yoyo, 2, Ease::OutQuad, {{0.75f, 9.375f}, {1.25f, 9.375f}}, 0.0f},
        {"incremental", LoopType::Incremental, 3, Ease::Linear, {{0.5f, 5.0f}, {1.25f, 12.5f}, {2.5f, 25.0f}}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tweens;
        float x = 0.0f;
        int completes = 0;
        TweenHandle tween =
            tweens.To(&x, 10.0f, 1.0f).SetEase(c.ease).SetLoops(c.loops, c.type).OnComplete([&] { ++completes; });
        float now = 0.0f;
        for (const Check& check : c.checks) {
            // The checks hold absolute times while Update takes a step, so the difference from the
            // previous check is passed.
            tweens.Update(check.time - now, check.time - now);
            now = check.time;
            EXPECT_NEAR(x, check.value, TOLERANCE) << "at " << check.time;
            EXPECT_EQ(completes, 0);
        }
        // This step alone is as long as all loops together. The excess must be cut off at the
        // final value, with one completion and not one per loop.
        tweens.Update(static_cast<float>(c.loops), 0.0f);  // well past the end in one frame
        EXPECT_NEAR(x, c.final, TOLERANCE);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tweens.IsActive(tween));
    }
}

TEST(Tween, InfiniteLoopsNeverCompleteOnTheirOwn) {
    TweenManager tweens;
    float x = 0.0f;
    int completes = 0;
    TweenHandle tween = Linear(tweens, x, 10.0f, 1.0f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completes; });
    // 100 s are 50 full there-and-back rounds of 2 s, which bring x to 0 again. The extra quarter
    // second then shows 2.5, as long as no error has built up over the loops.
    for (int frame = 0; frame < 400; ++frame) tweens.Update(0.25f, 0.25f);  // 100 s
    tweens.Update(0.25f, 0.25f);
    EXPECT_NEAR(x, 2.5f, TOLERANCE);
    EXPECT_TRUE(tweens.IsActive(tween));
    EXPECT_EQ(completes, 0);
}

TEST(Tween, RelativeEndIsAnOffsetFromTheStartReadWhenPlaybackBegins) {
    TweenManager tweens;
    float x = 5.0f;
    glm::vec3 camera{1.0f, 2.0f, 3.0f};
    Linear(tweens, x, 3.0f, 1.0f).SetRelative();
    tweens.To(&camera, glm::vec3{0.0f, 0.0f, -4.0f}, 1.0f).SetEase(Ease::Linear).SetRelative();
    // Set after creation but before the first update, so the tween runs from 7 to 7 + 3 = 10 and
    // shows 8.5 half-way. A start read at creation would lead to 8.
    x = 7.0f;
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(x, 8.5f, TOLERANCE);
    EXPECT_NEAR(camera.z, 1.0f, TOLERANCE);
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(x, 10.0f);
    EXPECT_NEAR(glm::distance(camera, glm::vec3{1.0f, 2.0f, -1.0f}), 0.0f, TOLERANCE);
}

TEST(Tween, FromWritesTheGivenValueAtOnceAndPlaysBackToTheCurrentOne) {
    TweenManager tweens;
    float scale = 1.0f;
    float offset = 2.0f;
    // From swaps the direction: the given 0 becomes the start and the current 1 the end. The start
    // is written during the call, without waiting for the delay.
    Linear(tweens, scale, 0.0f, 1.0f).SetDelay(0.5f).From();
    // The relative flag is set first, because From writes at once and has to know that the value
    // is 2 + 3 = 5 and not 3.
    Linear(tweens, offset, 3.0f, 1.0f).SetRelative().From();
    EXPECT_EQ(scale, 0.0f);  // hidden during the delay, no pop
    EXPECT_EQ(offset, 5.0f);
    // The delayed tween has played 0.5 s of this step and is half-way. The other has finished and
    // is back at exactly 2.
    tweens.Update(1.0f, 1.0f);
    EXPECT_NEAR(scale, 0.5f, TOLERANCE);
    EXPECT_EQ(offset, 2.0f);
}

TEST(Tween, IntegerTweenRoundsAndFeedsItsUpdateCallback) {
    TweenManager tweens;
    int shown = 0;
    std::vector<std::string> label;
    tweens.To([&] { return shown; }, [&](int v) { shown = v; }, 3, 1.0f)
        .SetEase(Ease::Linear)
        .OnUpdate([&] { label.push_back(std::to_string(shown)); });
    // The update callback runs after the setter in the same step, so each label already shows that
    // step's rounded value.
    for (int frame = 0; frame < 4; ++frame) tweens.Update(0.25f, 0.25f);
    // 0.75, 1.5, 2.25, 3 rounded to nearest (truncation would show 0, 1, 2, 3).
    EXPECT_EQ(label, (std::vector<std::string>{"1", "2", "2", "3"}));
}

TEST(Tween, VectorColourAndRotationValues) {
    TweenManager tweens;
    glm::vec2 anchor{0.0f, 0.0f};
    glm::vec4 colour{1.0f, 1.0f, 1.0f, 0.0f};
    glm::quat spin{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    tweens.To(&anchor, glm::vec2{4.0f, -2.0f}, 1.0f).SetEase(Ease::Linear);
    tweens.To(&colour, glm::vec4{2.0f, 0.0f, 1.0f, 1.0f}, 1.0f).SetEase(Ease::Linear);  // HDR tint
    tweens.To(&spin, glm::angleAxis(glm::radians(90.0f), up), 1.0f).SetEase(Ease::Linear);
    // Each incremental loop adds another quarter turn to the last, so two loops end at 180
    // degrees.
    tweens.To(&turn, glm::angleAxis(glm::radians(90.0f), up), 1.0f)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Incremental);
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(glm::distance(anchor, glm::vec2{2.0f, -1.0f}), 0.0f, TOLERANCE);
    EXPECT_NEAR(glm::distance(colour, glm::vec4{1.5f, 0.5f, 1.0f, 0.5f}), 0.0f, TOLERANCE);
    EXPECT_NEAR(glm::degrees(glm::angle(spin)), 45.0f, 0.01f);  // slerp keeps constant angular speed
    // The angle alone does not tell which way the rotation goes, so its axis is checked as well.
    EXPECT_NEAR(glm::dot(glm::axis(spin), up), 1.0f, TOLERANCE);
    tweens.Update(1.5f, 1.5f);
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_NEAR(std::abs(glm::dot(turn, glm::angleAxis(glm::radians(180.0f), up))), 1.0f, TOLERANCE);
}

TEST(Tween, UnscaledTweensAndSequencesIgnoreTheTimeScale) {
    TweenManager tweens;
    float menu = 0.0f;
    float world = 0.0f;
    float banner = 0.0f;
    Linear(tweens, menu, 10.0f, 1.0f).SetUpdate(true);
    Linear(tweens, world, 10.0f, 1.0f);
    // The flag is set on the sequence, not on the tween inside it. The child takes its time from
    // the sequence, so it moves while the game is paused.
    tweens.Sequence().Append(Linear(tweens, banner, 10.0f, 1.0f)).SetUpdate(true);
    tweens.Update(0.0f, 0.5f);  // game paused: time scale 0
    EXPECT_NEAR(menu, 5.0f, TOLERANCE);
    EXPECT_EQ(world, 0.0f);
    EXPECT_NEAR(banner, 5.0f, TOLERANCE);
    // The opposite case, scaled time only: the unscaled tween must stay at 5 while the ordinary
    // one catches up.
    tweens.Update(0.5f, 0.0f);
    EXPECT_NEAR(menu, 5.0f, TOLERANCE);
    EXPECT_NEAR(world, 5.0f, TOLERANCE);
}

TEST(Tween, PauseHoldsThePositionUntilPlay) {
    TweenManager tweens;
    float x = 0.0f;
    TweenHandle tween = Linear(tweens, x, 10.0f, 1.0f);
    tweens.Update(0.25f, 0.25f);
    tweens.Pause(tween);
    EXPECT_FALSE(tweens.IsPlaying(tween));
    EXPECT_TRUE(tweens.IsActive(tween));
    // Time that passes during a pause is dropped and not made up later: after Play the tween goes
    // on from 0.25 s and reaches 0.75 s, not 1.25 s.
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(x, 2.5f, TOLERANCE);
    tweens.Play(tween);
    EXPECT_TRUE(tweens.IsPlaying(tween));
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(x, 7.5f, TOLERANCE);
    EXPECT_NEAR(tweens.Elapsed(tween), 0.75f, TOLERANCE);
    EXPECT_EQ(tweens.Duration(tween), 1.0f);
}

TEST(Tween, CompleteJumpsToTheFinalValueAndRunsCallbacksOnce) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        float playedFirst;
        float final;
    };
    // An infinite tween has no last loop, so completing it ends the current one: at 1.25 s it is
    // in the second incremental loop, which ends at 20. The delay case has written nothing yet and
    // must still jump to 10.
    const Case cases[] = {
        {"yoyo odd", 3, LoopType::Yoyo, 0.25f, 10.0f},
        {"yoyo even", 2, LoopType::Yoyo, 0.25f, 0.0f},
        {"incremental", 3, LoopType::Incremental, 0.25f, 30.0f},
        {"infinite: end of the current loop", -1, LoopType::Incremental, 1.25f, 20.0f},
        {"still in its delay", 1, LoopType::Restart, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tweens;
        float x = 0.0f;
        // Starts at a value x does not take, so a completion that skips the update callback shows
        // up in the case that is still in its delay.
        float seenByUpdate = -1.0f;
        int completes = 0;
        int kills = 0;
        TweenHandle tween = Linear(tweens, x, 10.0f, 1.0f)
                                .SetLoops(c.loops, c.type)
                                .SetDelay(c.playedFirst == 0.0f ? 5.0f : 0.0f)
                                .OnUpdate([&] { seenByUpdate = x; })
                                .OnComplete([&] { ++completes; })
                                .OnKill([&] { ++kills; });
        tweens.Update(c.playedFirst, c.playedFirst);
        tweens.Complete(tween);
        EXPECT_NEAR(x, c.final, TOLERANCE);
        EXPECT_NEAR(seenByUpdate, c.final, TOLERANCE);
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(tweens.IsActive(tween));
        // The handle has expired by now, so completing, killing and updating must all leave the
        // callback count at one.
        tweens.Complete(tween);
        tweens.Kill(tween, true);
        tweens.Update(1.0f, 1.0f);
        EXPECT_EQ(completes, 1);
    }

    // Kill with complete = true is Complete; relative end values are resolved first.
    TweenManager tweens;
    float x = 5.0f;
    TweenHandle tween = Linear(tweens, x, 3.0f, 1.0f).SetRelative().SetDelay(1.0f);
    // No update has run, so the start value has not been read yet. Completing must read it first
    // to get 5 + 3 = 8; taking the end value as absolute would give 3.
    tweens.Kill(tween, true);
    EXPECT_EQ(x, 8.0f);
}

TEST(Tween, ExpiredHandlesStayHarmlessAfterTheirSlotIsReused) {
    LogCapture capture;
    TweenManager tweens;
    float x = 0.0f;
    float y = 0.0f;
    int oldKills = 0;
    TweenHandle old = Linear(tweens, x, 10.0f, 1.0f).OnKill([&] { ++oldKills; });
    tweens.Kill(old);
    TweenHandle current = Linear(tweens, y, 10.0f, 1.0f);
    // Without reuse of the slot, the calls below would not show that the old handle is told apart
    // from the tween now stored there.
    ASSERT_EQ(current.index, old.index);  // the slot really was reused

    tweens.Kill(old);
    tweens.Complete(old);
    tweens.Pause(old);
    // The builder for an expired handle only warns. If it reached the new tween, five loops would
    // keep that one active after the update below.
    tweens.Edit(old).SetLoops(5).OnComplete([] { FAIL() << "reached the new tween"; });
    EXPECT_EQ(oldKills, 1);
    EXPECT_TRUE(tweens.IsPlaying(current));
    EXPECT_FALSE(tweens.IsActive(old));
    EXPECT_FALSE(tweens.IsActive(TweenHandle{}));
    EXPECT_FALSE(tweens.IsActive(SequenceHandle{}));
    EXPECT_TRUE(Logged(capture, LogLevel::Warning, "expired"));
    tweens.Update(1.0f, 1.0f);
    EXPECT_EQ(y, 10.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST(Tween, KillByTargetReachesTweensSequencesAndTweensInsideSequences) {
    TweenManager tweens;
    // Only the addresses of these two variables matter: a target is an identity to group tweens
    // by, and its value is not used.
    int card = 0;
    int button = 0;
    float cardX = 0.0f;
    float cardY = 0.0f;
    float cardZ = 0.0f;
    float buttonX = 0.0f;
    float other = 0.0f;
    int buttonCompletes = 0;
    Linear(tweens, cardX, 10.0f, 1.0f).SetTarget(&card);
    Linear(tweens, buttonX, 10.0f, 1.0f).SetTarget(&button).OnComplete([&] { ++buttonCompletes; });
    // The tween inside has no target of its own and ends because its sequence is killed. In the
    // next sequence it is the other way round: only the nested tween carries the target.
    SequenceHandle cardSequence = tweens.Sequence().Append(Linear(tweens, cardY, 10.0f, 1.0f)).SetTarget(&card);
    TweenHandle nested = Linear(tweens, cardZ, 10.0f, 1.0f).SetTarget(&card);
    SequenceHandle shared = tweens.Sequence().Append(nested).Join(Linear(tweens, other, 10.0f, 1.0f));
    tweens.Update(0.25f, 0.25f);
    // Sequences count as well as the tweens in them: five tweens and two sequences make 7.
    EXPECT_EQ(tweens.ActiveCount(), 7);

    tweens.Kill(&card);
    EXPECT_FALSE(tweens.IsTweening(&card));
    EXPECT_TRUE(tweens.IsTweening(&button));
    EXPECT_FALSE(tweens.IsActive(cardSequence));
    EXPECT_FALSE(tweens.IsActive(nested));
    EXPECT_TRUE(tweens.IsActive(shared));  // plays on without the killed tween
    tweens.Update(0.25f, 0.25f);
    EXPECT_NEAR(cardX, 2.5f, TOLERANCE);
    EXPECT_NEAR(cardY, 2.5f, TOLERANCE);
    EXPECT_NEAR(cardZ, 2.5f, TOLERANCE);
    EXPECT_NEAR(other, 5.0f, TOLERANCE);

    // Completing by target also works: the button tween jumps from 5 to 10 and runs its completion
    // callback once.
    tweens.Kill(&button, true);
    EXPECT_EQ(buttonX, 10.0f);
    EXPECT_EQ(buttonCompletes, 1);
    EXPECT_FALSE(tweens.IsTweening(&button));
}

TEST(Tween, FalseAlivePredicateKillsSilentlyWithoutTouchingTheTarget) {
    TweenManager tweens;
    bool alive = true;
    int writes = 0;
    int callbacks = 0;
    float x = 0.0f;
    // The three tweens made here share one variable and the same counters, so one update of all
    // three adds exactly 3 writes.
    auto countingTween = [&] {
        return tweens.To([&] { return x; }, [&](float v) { x = v, ++writes; }, 10.0f, 1.0f)
            .SetAlive([&] { return alive; })
            .OnComplete([&] { ++callbacks; })
            .OnKill([&] { ++callbacks; });
    };
    TweenHandle playing = countingTween();
    TweenHandle completed = countingTween();
    float sibling = 0.0f;
    TweenHandle nested = countingTween();
    SequenceHandle sequence = tweens.Sequence().Append(nested).Join(Linear(tweens, sibling, 10.0f, 1.0f));
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(writes, 3);

    alive = false;
    // Completing would normally write the final value and run the callbacks. With the predicate
    // false it may do neither, since the target counts as gone.
    tweens.Complete(completed);
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(tweens.IsActive(playing));
    EXPECT_FALSE(tweens.IsActive(completed));
    EXPECT_FALSE(tweens.IsActive(nested));
    EXPECT_TRUE(tweens.IsActive(sequence));
    // The sequence outlives the tween it lost, and its other tween keeps to the same timeline: 0.5
    // s played, so 5.
    EXPECT_NEAR(sibling, 5.0f, TOLERANCE);
}

// ---- Callback safety (meant to run under AddressSanitizer too) ----------------------------------

TEST(TweenSafety, TweenEndingItselfFromItsOwnUpdateCallback) {
    struct Case {
        const char* name;
        void (*act)(TweenManager&, TweenHandle);
        float expectedSelf;
        int expectedCompletes;
    };
    // The setter has already written 2.5 when the update callback runs, so a plain kill leaves
    // that value, while both completing forms replace it with 10.
    const Case cases[] = {
        {"kill", [](TweenManager& t, TweenHandle self) { t.Kill(self); }, 2.5f, 0},
        {"complete", [](TweenManager& t, TweenHandle self) { t.Complete(self); }, 10.0f, 1},
        {"kill completing", [](TweenManager& t, TweenHandle self) { t.Kill(self, true); }, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tweens;
        float self = 0.0f;
        float later = 0.0f;
        int completes = 0;
        int kills = 0;
        // Declared ahead of the tween because the callback captures it by reference. It is
        // assigned before the first Update, the earliest point at which the callback reads it.
        TweenHandle handle;
        handle = Linear(tweens, self, 10.0f, 1.0f)
                     .OnUpdate([&] { c.act(tweens, handle); })
                     .OnComplete([&] { ++completes; })
                     .OnKill([&] { ++kills; });
        Linear(tweens, later, 10.0f, 1.0f);
        tweens.Update(0.25f, 0.25f);
        EXPECT_NEAR(self, c.expectedSelf, TOLERANCE);
        EXPECT_NEAR(later, 2.5f, TOLERANCE);  // the rest of the frame still runs
        EXPECT_EQ(completes, c.expectedCompletes);
        EXPECT_EQ(kills, 1);
        // A second update shows that the ended tween neither moves nor reports again. Only the
        // later tween remains active.
        tweens.Update(0.25f, 0.25f);
        EXPECT_NEAR(self, c.expectedSelf, TOLERANCE);
        EXPECT_EQ(tweens.ActiveCount(), 1);
    }
}

TEST(TweenSafety, KillAllFromTweenAndSequenceCallbacksStopsTheRestOfTheFrame) {
    for (bool fromSequence : {false, true}) {
        SCOPED_TRACE(fromSequence ? "sequence callback" : "tween update");
        TweenManager tweens;
        float first = 0.0f;
        float later = 0.0f;
        float inSequence = 0.0f;
        // The callback sits at time 0, ahead of the tween appended after it, so the sequence is
        // ended before that tween writes anything.
        if (fromSequence)
            tweens.Sequence().AppendCallback([&] { tweens.KillAll(); }).Append(Linear(tweens, inSequence, 10.0f, 1.0f));
        else
            Linear(tweens, first, 10.0f, 1.0f).OnUpdate([&] { tweens.KillAll(); });
        Linear(tweens, later, 10.0f, 1.0f);
        tweens.Update(0.25f, 0.25f);
        // Had this tween been advanced after KillAll in the same frame, it would show 2.5.
        EXPECT_EQ(later, 0.0f);
        EXPECT_EQ(inSequence, 0.0f);
        EXPECT_EQ(tweens.ActiveCount(), 0);
        tweens.Update(0.25f, 0.25f);
        EXPECT_EQ(later, 0.0f);
    }
}

TEST(TweenSafety, TweensStartedFromCallbacksWaitForTheNextUpdateWhileStorageGrows) {
    TweenManager tweens;
    tweens.SetCapacity(2, 1);  // far too small: the callback below forces both pools to grow
    constexpr int NEW_TWEENS = 300;
    constexpr int NEW_SEQUENCES = 50;
    // Sized in full beforehand, because the tweens keep the addresses of its elements and a
    // growing vector would move them.
    std::vector<float> values(NEW_TWEENS + NEW_SEQUENCES, 0.0f);
    float spawner = 0.0f;
    int spawns = 0;
    Linear(tweens, spawner, 10.0f, 1.0f).OnUpdate([&] {
        // The callback runs on every update of the spawner, and only the first run may create
        // tweens.
        if (spawns++ > 0) return;
        for (int i = 0; i < NEW_TWEENS; ++i) Linear(tweens, values[i], 10.0f, 1.0f);
        for (int i = NEW_TWEENS; i < NEW_TWEENS + NEW_SEQUENCES; ++i)
            tweens.Sequence().Append(Linear(tweens, values[i], 10.0f, 1.0f));
    });
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(spawner, 5.0f, TOLERANCE);  // the spawning tween itself was unharmed
    for (float value : values) ASSERT_EQ(value, 0.0f);
    // The spawner, 300 single tweens, and 50 sequences with one tween each, which count twice: 401
    // in all.
    EXPECT_EQ(tweens.ActiveCount(), 1 + NEW_TWEENS + 2 * NEW_SEQUENCES);
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(spawner, 10.0f);
    // The new tweens got the second step only and stand at 5. Had they also played the rest of the
    // update that created them, they would be ahead.
    for (float value : values) ASSERT_NEAR(value, 5.0f, TOLERANCE);
}

TEST(TweenSafety, ThrowingCallbacksAreLoggedAndKillOnlyTheirOwner) {
    LogCapture capture;
    TweenManager tweens;
    float failing = 0.0f;
    float healthy = 0.0f;
    float sequenced = 0.0f;
    int kills = 0;
    TweenHandle bad = Linear(tweens, failing, 10.0f, 1.0f)
                          .OnUpdate([] { throw std::runtime_error("label missing"); })
                          .OnKill([&] { ++kills; });
    TweenHandle child = Linear(tweens, sequenced, 10.0f, 1.0f);
    SequenceHandle sequence =
        tweens.Sequence().Append(child).InsertCallback(0.5f, [] { throw std::runtime_error("sound missing"); });
    TweenHandle good = Linear(tweens, healthy, 10.0f, 1.0f);
    tweens.Update(0.25f, 0.25f);
    EXPECT_FALSE(tweens.IsActive(bad));
    // A tween ended by an exception does not run its kill callback, unlike one that is killed or
    // completed.
    EXPECT_EQ(kills, 0);
    EXPECT_TRUE(Logged(capture, LogLevel::Exception, "label missing"));
    // Brings the sequence to 0.5 s, where its callback throws. That ends the sequence together
    // with the tween inside it, while the tween outside plays on.
    tweens.Update(0.25f, 0.25f);
    EXPECT_FALSE(tweens.IsActive(sequence));
    EXPECT_FALSE(tweens.IsActive(child));
    EXPECT_TRUE(Logged(capture, LogLevel::Exception, "sound missing"));
    // Exactly one entry for each failure: the first tween was gone before the second update and
    // could not throw again.
    EXPECT_EQ(capture.Messages(LogLevel::Exception).size(), 2u);
    EXPECT_TRUE(tweens.IsActive(good));
    EXPECT_NEAR(healthy, 5.0f, TOLERANCE);
}

// ---- Sequences ----------------------------------------------------------------------------------

TEST(Sequence, AppendJoinInsertIntervalAndCallbackTiming) {
    LogCapture capture;
    TweenManager tweens;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    int calls = 0;
    int completes = 0;
    TweenHandle first = Linear(tweens, x, 10.0f, 1.0f);
    SequenceHandle sequence = tweens.Sequence()
                                  .Append(first)                            // 0 .. 1
                                  .Join(Linear(tweens, y, 10.0f, 0.5f))     // 0 .. 0.5
                                  .AppendInterval(0.5f)                     // 1 .. 1.5
                                  .AppendCallback([&] { ++calls; })         // 1.5
                                  .Insert(0.25f, Linear(tweens, z, 10.0f, 1.0f))  // 0.25 .. 1.25
                                  .Append(Linear(tweens, w, 10.0f, 1.0f))   // 1.5 .. 2.5
                                  .OnComplete([&] { ++completes; });
    // The last appended tween starts at 1.5 and takes 1 s. The inserted one ends at 1.25 and does
    // not move the point at which the next Append starts.
    EXPECT_NEAR(tweens.Duration(sequence), 2.5f, TOLERANCE);
    struct Check {
        float time, x, y, z, w;
        int calls;
    };
    // A callback fires when its time is reached, not only once it is passed: calls is already 1 at
    // exactly 1.5 s. At 0.25 s z is still 0, since its tween begins at that moment.
    const Check checks[] = {
        {0.25f, 2.5f, 5.0f, 0.0f, 0.0f, 0},  {0.5f, 5.0f, 10.0f, 2.5f, 0.0f, 0},
        {1.25f, 10.0f, 10.0f, 10.0f, 0.0f, 0}, {1.5f, 10.0f, 10.0f, 10.0f, 0.0f, 1},
        {1.75f, 10.0f, 10.0f, 10.0f, 2.5f, 1},
    };
    float now = 0.0f;
    for (const Check& check : checks) {
        tweens.Update(check.time - now, check.time - now);
        now = check.time;
        SCOPED_TRACE(check.time);
        EXPECT_NEAR(x, check.x, TOLERANCE);
        EXPECT_NEAR(y, check.y, TOLERANCE);
        EXPECT_NEAR(z, check.z, TOLERANCE);
        EXPECT_NEAR(w, check.w, TOLERANCE);
        EXPECT_EQ(calls, check.calls);
        // The first tween is done after 1 s, but its handle stays active until the whole sequence
        // ends.
        EXPECT_TRUE(tweens.IsActive(first));
    }
    tweens.Pause(first);  // a tween in a sequence follows its sequence, not its own state
    EXPECT_TRUE(tweens.IsPlaying(first));
    tweens.Update(0.75f, 0.75f);
    EXPECT_EQ(w, 10.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tweens.IsActive(sequence));
    EXPECT_FALSE(tweens.IsActive(first));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST(Sequence, PrependedTimeDelaysTweensWhichReadTheirStartWhenReached) {
    TweenManager tweens;
    float x = 0.0f;
    // Prepending after the append shifts what is already there, so the tween now runs from 0.5 to
    // 1.5.
    SequenceHandle sequence = tweens.Sequence().Append(Linear(tweens, x, 10.0f, 1.0f)).PrependInterval(0.5f);
    EXPECT_NEAR(tweens.Duration(sequence), 1.5f, TOLERANCE);
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(x, 0.0f);
    x = 4.0f;
    // The sequence stands at 0.75 s, 0.25 s into the tween, which read 4 as its start: 4 + 0.25 *
    // 6 = 5.5.
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(x, 5.5f, TOLERANCE);
}

TEST(Sequence, LoopsRewindOrRetraceAndCallbacksFireGoingForward) {
    struct Check {
        float time;
        float x;
        float y;
        // Callbacks count only when passed going forward, so the yoyo case stays at 1 on its way
        // back over 0.5 s.
        int calls;
    };
    struct Case {
        const char* name;
        LoopType type;
        int loops;
        std::vector<Check> checks;
        bool completes;
    };
    // Timeline: x 0 -> 10 over 0..1, then x -> 4 over 1..2 (its start is read when reached);
    // y 0 -> 10 over 1..2; a callback at 0.5.
    const Case cases[] = {
        {"restart", LoopType::Restart, 2,
         {{0.5f, 5.0f, 0.0f, 1}, {1.5f, 7.0f, 5.0f, 1}, {2.25f, 2.5f, 0.0f, 1}, {2.75f, 7.5f, 0.0f, 2},
          {4.0f, 4.0f, 10.0f, 2}},
         true},
        {"yoyo", LoopType::Yoyo, 2,
         {{0.5f, 5.0f, 0.0f, 1}, {1.5f, 7.0f, 5.0f, 1}, {2.25f, 5.5f, 7.5f, 1}, {3.0f, 10.0f, 0.0f, 1},
          {3.75f, 2.5f, 0.0f, 1}, {4.0f, 0.0f, 0.0f, 1}},
         true},
        {"infinite, many loops in one frame", LoopType::Restart, -1, {{10.25f, 2.5f, 0.0f, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tweens;
        float x = 0.0f;
        float y = 0.0f;
        int calls = 0;
        int completes = 0;
        // Two tweens drive x in turn, so a restart has to go back to the start first read, 0, and
        // not to the 4 that x was left at: 2.25 s expects 2.5. In the yoyo, 2.25 s mirrors 1.75 s,
        // where x is 10 - 0.75 * 6 = 5.5. The infinite case passes the callback in five full loops
        // of 2 s and stops at 0.25 s of the sixth.
        SequenceHandle sequence = tweens.Sequence()
                                      .Append(Linear(tweens, x, 10.0f, 1.0f))
                                      .Append(Linear(tweens, x, 4.0f, 1.0f))
                                      .Insert(1.0f, Linear(tweens, y, 10.0f, 1.0f))
                                      .InsertCallback(0.5f, [&] { ++calls; })
                                      .SetLoops(c.loops, c.type)
                                      .OnComplete([&] { ++completes; });
        float now = 0.0f;
        for (const Check& check : c.checks) {
            tweens.Update(check.time - now, check.time - now);
            now = check.time;
            SCOPED_TRACE(check.time);
            EXPECT_NEAR(x, check.x, TOLERANCE);
            EXPECT_NEAR(y, check.y, TOLERANCE);
            EXPECT_EQ(calls, check.calls);
        }
        EXPECT_EQ(completes, c.completes ? 1 : 0);
        EXPECT_EQ(tweens.IsActive(sequence), !c.completes);
    }
}

TEST(Sequence, CompletePlaysToTheFinalStateRunningPassedCallbacks) {
    struct Case {
        const char* name;
        LoopType type;
        int loops;
        float final;
        int calls;
    };
    // The yoyo plays forward over the callback once, then back to 0 without firing it again. The
    // infinite sequence stops at the end of the loop it is in.
    const Case cases[] = {
        {"once", LoopType::Restart, 1, 10.0f, 1},
        {"yoyo ends where it began", LoopType::Yoyo, 2, 0.0f, 1},
        {"infinite ends its current loop", LoopType::Restart, -1, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tweens;
        float x = 0.0f;
        float y = 0.0f;
        int calls = 0;
        int completes = 0;
        int childCompletes = 0;
        SequenceHandle sequence = tweens.Sequence()
                                      .Append(Linear(tweens, x, 10.0f, 1.0f))
                                      .AppendCallback([&] { ++calls; })
                                      .Append(Linear(tweens, y, 10.0f, 1.0f).OnComplete([&] { ++childCompletes; }))
                                      .SetLoops(c.loops, c.type)
                                      .OnComplete([&] { ++completes; });
        tweens.Update(0.25f, 0.25f);
        // Completion plays the remaining timeline instead of just setting end values, so the
        // callback between the tweens still runs, and the second tween completes although it had
        // not begun.
        tweens.Complete(sequence);
        EXPECT_NEAR(x, c.final, TOLERANCE);
        EXPECT_NEAR(y, c.final, TOLERANCE);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(childCompletes, 1);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tweens.IsActive(sequence));
        EXPECT_EQ(tweens.ActiveCount(), 0);
    }
}

TEST(Sequence, KillStopsEveryTweenInIt) {
    TweenManager tweens;
    float x = 0.0f;
    int childKills = 0;
    int kills = 0;
    TweenHandle child = Linear(tweens, x, 10.0f, 1.0f).OnKill([&] { ++childKills; });
    SequenceHandle sequence = tweens.Sequence().Append(child).OnKill([&] { ++kills; });
    tweens.Update(0.25f, 0.25f);
    // The nested tween has its own kill callback, which must run once alongside that of the
    // sequence.
    tweens.Kill(sequence);
    tweens.Update(0.25f, 0.25f);
    EXPECT_NEAR(x, 2.5f, TOLERANCE);
    EXPECT_FALSE(tweens.IsActive(child));
    EXPECT_EQ(childKills, 1);
    EXPECT_EQ(kills, 1);
}

TEST(Sequence, MisuseIsLoggedAndIgnored) {
    LogCapture capture;
    TweenManager tweens;
    float x = 0.0f;
    float y = 0.0f;
    TweenHandle expired = Linear(tweens, x, 1.0f, 1.0f);
    tweens.Kill(expired);
    TweenHandle playingAlone = Linear(tweens, x, 1.0f, 1.0f);
    // Lets the second tween start playing on its own, after which a sequence no longer accepts it.
    // The child is created after this step and has not started yet.
    tweens.Update(0.25f, 0.25f);
    TweenHandle child = Linear(tweens, y, 10.0f, 1.0f);

    // Keeps the builder itself, not just a handle, because further calls are made on it after the
    // sequence has started.
    auto sequence = tweens.Sequence();
    // The first two are refused with one error each and the chain goes on, so the child still gets
    // in.
    sequence.Append(expired).Append(playingAlone).Append(child);
    tweens.Sequence().Append(child);  // already taken
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 3u);
    // Sequences do not take incremental loops; the call gives a warning that names Restart.
    sequence.SetLoops(2, LoopType::Incremental);
    EXPECT_TRUE(Logged(capture, LogLevel::Warning, "Restart"));
    // Refused tweens add no time, and the duration is that of one loop.
    EXPECT_NEAR(tweens.Duration(sequence), 1.0f, TOLERANCE);

    tweens.Update(0.25f, 0.25f);
    sequence.AppendInterval(1.0f);  // too late: the sequence has started
    EXPECT_TRUE(Logged(capture, LogLevel::Error, "already started"));
    tweens.Complete(child);  // only its sequence may complete it
    EXPECT_TRUE(tweens.IsActive(child));
    EXPECT_NEAR(y, 2.5f, TOLERANCE);

    // Empties the log so that the counts below cover only the calls that follow.
    capture.Clear();
    float z = 0.0f;
    TweenHandle negative = tweens.To(&z, 3.0f, -1.0f);
    tweens.Kill(nullptr);
    // The null pointer gives an error and no tween. SetEase is then called on a builder without a
    // live tween, which adds the warning about an expired one.
    tweens.To(static_cast<float*>(nullptr), 1.0f, 1.0f).SetEase(Ease::Linear);
    // Both out-of-range settings only warn and the tween still plays. Its callback calls Update
    // from inside Update, which is refused with an error instead of recursing.
    Linear(tweens, x, 1.0f, 1.0f).SetLoops(-7).SetDelay(-2.0f).OnUpdate([&] { tweens.Update(1.0f, 1.0f); });
    EXPECT_EQ(capture.Messages(LogLevel::Warning).size(), 5u);  // duration, null target, expired builder, loops, delay
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);    // null property
    // A step without time is enough: the negative duration acts like zero and finishes at 3, and
    // the callback with the nested Update runs.
    tweens.Update(0.0f, 0.0f);
    EXPECT_EQ(z, 3.0f);
    EXPECT_FALSE(tweens.IsActive(negative));
    EXPECT_TRUE(Logged(capture, LogLevel::Error, "inside a tween callback"));
}
