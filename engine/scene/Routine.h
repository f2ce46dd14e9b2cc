#pragma once
// Routines: C++20 coroutines owned by a component that wait across frames.
//
//   Routine Blink() {
//       co_await WaitSeconds{0.5f};
//       co_await NextFrame{};
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait when started. The frame loop resumes it at the point
// of the frame its wait names (see World.h for the frame order). A routine may await another
// routine; it then continues in the same pass in which the inner one finishes.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct NextFrame {};         // resume in the next frame, after Update
struct EndOfFrame {};        // resume at the end of this frame, after rendering
struct NextPhysicsStep {};   // resume after the next fixed physics step
struct WaitSeconds {         // resume once scaled game time has advanced this much
    float seconds;
};
struct WaitRealSeconds {     // resume once real (unscaled, uncapped) time has advanced this much
    float seconds;
};
struct WaitUntil {           // resume in the first frame, after the one it was asked in, where this holds
    std::function<bool()> condition;
};

class Routine;

struct RoutineWait {
    enum class Kind { NONE, NEXT_FRAME, END_OF_FRAME, PHYSICS_STEP, SECONDS, REAL_SECONDS, CONDITION, CHILD };
    Kind kind = Kind::NONE;
    float seconds = 0.0f;
    std::function<bool()> condition;
    std::coroutine_handle<> child;  // the awaited routine's frame; its ownership moves to the scheduler
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(NextFrame) { return Set(RoutineWait::Kind::NEXT_FRAME); }
        Suspend await_transform(EndOfFrame) { return Set(RoutineWait::Kind::END_OF_FRAME); }
        Suspend await_transform(NextPhysicsStep) { return Set(RoutineWait::Kind::PHYSICS_STEP); }
        Suspend await_transform(WaitSeconds w) { return Set(RoutineWait::Kind::SECONDS, w.seconds); }
        Suspend await_transform(WaitRealSeconds w) { return Set(RoutineWait::Kind::REAL_SECONDS, w.seconds); }
        Suspend await_transform(WaitUntil w) {
            Set(RoutineWait::Kind::CONDITION);
            wait.condition = std::move(w.condition);
            return {};
        }
        Suspend await_transform(Routine&& child);

    private:
        Suspend Set(RoutineWait::Kind kind, float seconds = 0.0f) {
            wait = RoutineWait{};
            wait.kind = kind;
            wait.seconds = seconds;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    // Hands the coroutine frame to the scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

inline Routine::promise_type::Suspend Routine::promise_type::await_transform(Routine&& child) {
    Set(RoutineWait::Kind::CHILD);
    wait.child = child.Release();
    return {};
}

// Names one started routine; stopping through a stale handle does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    bool IsSet() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace engine
