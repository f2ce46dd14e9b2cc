/*
 * Runs coroutines for components and resumes them in three passes: after Update, after a physics
 * step and at the end of the frame. Start files an entry and Advance runs it to its next wait,
 * recording when it may go on; IsDue tests that record. An awaited routine gets an entry of its
 * own, and Finish lets the one waiting for it continue. Stopping marks entries, and Compact
 * destroys their frames once no resume is in progress. Ids name the entries, because running a
 * routine can grow the vector and move them.
 */
#include "engine/scene/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Time.h"

namespace engine {

using Kind = RoutineWait::Kind;

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    // Empties the list before destroying the frames, so destructors of a routine's locals that
    // call back here find no entries.
    std::vector<Entry> released;
    released.swap(entries);
    for (Entry& entry : released)
        if (entry.frame) entry.frame.destroy();
}

uint64_t RoutineScheduler::Add(Handle<Component> owner, Routine::Handle frame, uint64_t parent) {
    Entry entry;
    entry.id = nextId++;
    entry.frame = frame;
    entry.owner = owner;
    entry.parent = parent;
    entries.push_back(std::move(entry));
    return entries.back().id;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    uint64_t id = Add(Handle<Component>(&owner), frame, 0);
    Advance(id);
    return RoutineHandle{id};
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    if (id == 0) return nullptr;
    for (Entry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

void RoutineScheduler::Stop(RoutineHandle routine) {
    Entry* entry = Find(routine.id);
    if (!entry) return;
    // Marks only: the routine may be the one running now, and its frame can't be destroyed until
    // it suspends.
    entry->stopped = true;
    // A routine waiting on an inner one takes the inner one down with it.
    for (Entry& other : entries)
        if (other.parent == routine.id && !other.stopped) Stop(RoutineHandle{other.id});
}

// Inner routines are filed with their waiter's owner, so matching the owner catches whole chains.
void RoutineScheduler::StopAll(const Component& owner) {
    for (Entry& entry : entries)
        if (entry.owner.Id() == owner.Id()) entry.stopped = true;
    if (depth == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const {
    for (const Entry& entry : entries)
        if (entry.id == routine.id) return !entry.stopped;
    return false;
}

int RoutineScheduler::Count() const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.stopped; }));
}

void RoutineScheduler::Advance(uint64_t id) {
    Entry* entry = Find(id);
    if (!entry || entry->stopped) return;
    if (!entry->owner.IsValid()) {
        entry->stopped = true;
        return;
    }
    Routine::Handle frame = entry->frame;
    // The depth count keeps Compact from destroying this frame, or one further up the call stack,
    // while it runs.
    ++depth;
    frame.resume();
    --depth;
    entry = Find(id);  // the vector may have grown while the routine ran
    if (!entry) return;
    auto& promise = frame.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            Log::Exception(std::string("Routine failed: ") + e.what(), entry->owner ? entry->owner->ToString() : "");
        } catch (...) {
            Log::Exception("Routine failed with an unknown exception", "");
        }
        promise.error = nullptr;
        entry->stopped = true;
    }
    // The routine may have stopped itself or its owner's routines while running.
    if (entry->stopped) return;
    if (frame.done()) {
        Finish(id);
        return;
    }
    entry->waitFrame = time.frameCount;
    RoutineWait& wait = promise.wait;
    // At time 10 a wait of 0.5 gives 10.5, and the first frame pass at or past that resumes it.
    if (wait.kind == Kind::SECONDS) entry->wakeTime = time.time + wait.seconds;
    if (wait.kind == Kind::REAL_SECONDS) entry->wakeTime = static_cast<float>(time.realtimeSinceStartup) + wait.seconds;
    if (wait.kind == Kind::CHILD) {
        std::coroutine_handle<> child = std::exchange(wait.child, {});
        // Set before the inner routine runs, because one that never waits finishes inside Advance,
        // and Finish resumes this entry only if the flag is up.
        entry->waitingForChild = true;
        uint64_t childId = Add(entry->owner, Routine::Handle::from_address(child.address()), id);
        Advance(childId);
    }
}

void RoutineScheduler::Finish(uint64_t id) {
    Entry* entry = Find(id);
    if (!entry) return;
    entry->stopped = true;
    uint64_t parent = entry->parent;
    Entry* waiting = Find(parent);
    if (waiting && !waiting->stopped && waiting->waitingForChild) {
        waiting->waitingForChild = false;
        Advance(parent);
    }
}

// A physics or end-of-frame pass matches the kind of wait alone. ResumeFrame passes NONE and also
// needs a later frame: a wait asked in frame 7 is first tested in frame 8.
bool RoutineScheduler::IsDue(const Entry& entry, Kind phase) const {
    if (entry.stopped || entry.waitingForChild) return false;
    const RoutineWait& wait = entry.frame.promise().wait;
    switch (phase) {
        case Kind::END_OF_FRAME:
        case Kind::PHYSICS_STEP:
            return wait.kind == phase;
        default:
            break;
    }
    // Frame-phase waits never resume in the frame in which they were asked.
    if (entry.waitFrame >= time.frameCount) return false;
    switch (wait.kind) {
        case Kind::NEXT_FRAME:
        case Kind::NONE:
            return true;
        case Kind::SECONDS:
            return time.time >= entry.wakeTime;
        case Kind::REAL_SECONDS:
            return static_cast<float>(time.realtimeSinceStartup) >= entry.wakeTime;
        case Kind::CONDITION:
            return !wait.condition || wait.condition();
        default:
            return false;
    }
}

void RoutineScheduler::ResumeFrame() {
    // Entries started during this pass are not visited: their waits were asked in this frame.
    const size_t count = entries.size();
    for (size_t i = 0; i < count && i < entries.size(); ++i) {
        if (IsDue(entries[i], Kind::NONE)) Advance(entries[i].id);
    }
    Compact();
}

void RoutineScheduler::ResumePhysicsStep() {
    // Bounding the walk keeps out routines started during it, whose own NextPhysicsStep would
    // otherwise count as due in this same step.
    const size_t count = entries.size();
    for (size_t i = 0; i < count && i < entries.size(); ++i)
        if (IsDue(entries[i], Kind::PHYSICS_STEP)) Advance(entries[i].id);
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Routines that ask for the end of the frame again wait for the next frame's end.
    // The ids wait on a kept stack, by index (a resumed routine may start others).
    const size_t base = dueScratch.size();
    // An id collected here may be stopped by a routine resumed before it; Advance then skips it.
    for (const Entry& entry : entries)
        if (IsDue(entry, Kind::END_OF_FRAME)) dueScratch.push_back(entry.id);
    const size_t end = dueScratch.size();
    for (size_t i = base; i < end; ++i) Advance(dueScratch[i]);
    dueScratch.resize(base);
    Compact();
}

void RoutineScheduler::Compact() {
    if (depth > 0) return;
    std::erase_if(entries, [](Entry& entry) {
        if (!entry.stopped) return false;
        if (entry.frame) entry.frame.destroy();
        return true;
    });
}

}  // namespace engine
