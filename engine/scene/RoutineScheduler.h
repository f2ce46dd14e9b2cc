#pragma once
// Keeps every running routine and resumes each at the point of the frame its wait names.
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Routine.h"

namespace engine {

class Component;
struct Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle routine);
    void StopAll(const Component& owner);
    bool IsRunning(RoutineHandle routine) const;
    int Count() const;
    void Clear();  // releases every routine without resuming it

    void ResumeFrame();        // after Update: next-frame, seconds and condition waits
    void ResumePhysicsStep();  // after each fixed step
    void ResumeEndOfFrame();   // after rendering

private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle frame;
        Handle<Component> owner;
        uint64_t parent = 0;  // routine waiting for this one, if any
        int waitFrame = 0;    // frame count at the time the wait was asked
        float wakeTime = 0.0f;
        bool waitingForChild = false;
        bool stopped = false;
    };

    uint64_t Add(Handle<Component> owner, Routine::Handle frame, uint64_t parent);
    Entry* Find(uint64_t id);
    void Advance(uint64_t id);  // resumes one routine and files its next wait
    bool IsDue(const Entry& entry, RoutineWait::Kind phase) const;
    void Finish(uint64_t id);
    void Compact();

    const Time& time;
    std::vector<Entry> entries;
    std::vector<uint64_t> dueScratch;  // ids due at the end of the frame, while they resume
    uint64_t nextId = 1;
    int depth = 0;  // nested resumes; compaction waits until the outermost returns
};

}  // namespace engine
