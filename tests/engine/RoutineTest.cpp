// Routines against the frame order: each wait resumes at its own point of the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// Logs only the two frame callbacks, into the same list the routine writes to, so one vector
// comparison shows where each resume falls between Update and LateUpdate.
class Marker : public Component {
public:
    std::vector<std::string> log;

protected:
    void Update() override { log.push_back("Update"); }
    void LateUpdate() override { log.push_back("LateUpdate"); }
};

// The coroutine keeps a reference to the marker across its waits, not a copy, so the marker has to
// outlive the routine.
Routine Waits(Marker& m) {
    m.log.push_back("started");
    co_await NextFrame{};
    m.log.push_back("next-frame");
    co_await EndOfFrame{};
    m.log.push_back("end-of-frame");
    co_await NextPhysicsStep{};
    m.log.push_back("physics-step");
}

class RoutineTest : public ::testing::Test {
protected:
    World world;
    Marker* marker = nullptr;
    void SetUp() override {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        marker = world.CreateObject("Marker").AddComponent<Marker>();
        // Running the first frame here keeps Start and its Update and LateUpdate entries out of
        // the order the tests compare.
        world.RunFrame(FRAME);  // Start has run
        marker->log.clear();
    }
};

TEST_F(RoutineTest, EachWaitResumesAtItsPointOfTheFrame) {
    marker->StartRoutine(Waits(*marker));
    EXPECT_EQ(marker->log, (std::vector<std::string>{"started"})) << "runs at once up to its first wait";
    // The zero-length frame covers the next-frame and end-of-frame waits and leaves the routine
    // waiting for physics. The 0.02 s frame then runs a step, which comes before that frame's
    // Update.
    world.RunFrame(0.0f);  // no physics step in this frame
    world.RunFrame(0.02f);
    EXPECT_EQ(marker->log, (std::vector<std::string>{"started", "Update", "next-frame", "LateUpdate", "end-of-frame",
                                                     "physics-step", "Update", "LateUpdate"}));
}

TEST_F(RoutineTest, SecondsFollowScaledTimeAndRealSecondsIgnoreIt) {
    bool scaledDone = false, realDone = false;
    // A lambda coroutine reaches its captures through the closure object, so the closure is a
    // named local that stays alive while the routine waits. Starting a temporary lambda would
    // leave the captures dangling.
    auto scaled = [&]() -> Routine {
        co_await WaitSeconds{0.5f};
        scaledDone = true;
    };
    auto real = [&]() -> Routine {
        co_await WaitRealSeconds{0.5f};
        realDone = true;
    };
    world.GetTime().timeScale = 0.0f;
    marker->StartRoutine(scaled());
    marker->StartRoutine(real());
    // 40 frames are about 0.67 s of real time, past the 0.5 s wait, while scaled time stands
    // still.
    for (int i = 0; i < 40; ++i) world.RunFrame(FRAME);
    EXPECT_TRUE(realDone);
    EXPECT_FALSE(scaledDone);
    world.GetTime().timeScale = 1.0f;
    // 29 frames give about 0.483 s, just short of 0.5 s. Thirty land on the limit itself, where
    // float rounding may fall either way, so two more frames run before the check.
    for (int i = 0; i < 29; ++i) world.RunFrame(FRAME);
    EXPECT_FALSE(scaledDone);
    world.RunFrame(FRAME);
    world.RunFrame(FRAME);
    EXPECT_TRUE(scaledDone);
}

TEST_F(RoutineTest, ConditionIsCheckedFromTheNextFrameOn) {
    bool flag = true;
    int resumed = 0;
    auto routine = [&]() -> Routine {
        // The flag is already true, yet the routine must still suspend here: resumed is 0 after
        // the start and 1 after one frame.
        co_await WaitUntil{[&] { return flag; }};
        ++resumed;
    };
    marker->StartRoutine(routine());
    EXPECT_EQ(resumed, 0);
    world.RunFrame(FRAME);
    EXPECT_EQ(resumed, 1);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineContinuesWhenItFinishes) {
    std::vector<std::string> order;
    auto inner = [&]() -> Routine {
        order.push_back("inner-start");
        co_await NextFrame{};
        order.push_back("inner-end");
    };
    auto outer = [&]() -> Routine {
        order.push_back("outer-start");
        // The inner routine starts inside this await. When it ends, the outer one goes on in the
        // same frame, so a single RunFrame completes both.
        co_await inner();
        order.push_back("outer-end");
    };
    marker->StartRoutine(outer());
    world.RunFrame(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));
    EXPECT_EQ(world.Routines().Count(), 0);
}

TEST_F(RoutineTest, StoppedWithTheirOwnerOrByHandle) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        while (true) {
            co_await NextFrame{};
            ++ticks;
        }
    };
    RoutineHandle first = marker->StartRoutine(forever());
    world.RunFrame(FRAME);
    EXPECT_EQ(ticks, 1);
    marker->StopRoutine(first);
    world.RunFrame(FRAME);
    EXPECT_EQ(ticks, 1);

    marker->StartRoutine(forever());
    marker->SetEnabled(false);
    world.RunFrame(FRAME);
    EXPECT_EQ(ticks, 1) << "disabling the owner stops its routines";
    marker->SetEnabled(true);

    // Enabling the owner again does not revive the stopped routine. Were it still waiting, this
    // frame would add two ticks and give 3 instead of 2.
    marker->StartRoutine(forever());
    world.RunFrame(FRAME);
    EXPECT_EQ(ticks, 2);
    world.Destroy(&marker->GetSceneObject());
    world.RunFrame(FRAME);
    EXPECT_EQ(ticks, 2) << "destroying the owner stops its routines";
    EXPECT_EQ(world.Routines().Count(), 0);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndThrowWithoutHarm) {
    LogCapture capture;
    RoutineHandle self;
    auto stopper = [&]() -> Routine {
        co_await NextFrame{};
        // The handle is captured by reference and filled only when StartRoutine returns, so the
        // first wait is needed before it can be used. The body then runs on to its next co_await,
        // where it must stay suspended for good.
        marker->StopRoutine(self);
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after stopping itself";
    };
    auto thrower = [&]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    };
    self = marker->StartRoutine(stopper());
    marker->StartRoutine(thrower());
    world.RunFrame(FRAME);
    // The extra frame is the one in which the stopped routine would resume if it were still
    // queued.
    world.RunFrame(FRAME);
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "Routine failed: routine broke"));
    EXPECT_EQ(world.Routines().Count(), 0);
}

}  // namespace
