/*
 * Advances property animations and timelines of animations once per frame, writing eased values
 * through stored setters and running user callbacks. Each tween or sequence lives in a reusable
 * slot, and one shared list fixes the order in which they are stepped. Independent tweens are
 * stepped directly, while tweens in a sequence are positioned by its playhead; both routes end in
 * Write. Killing only marks a slot and expires its handles. The slot is recycled when the
 * outermost guarded call returns, so references and list positions held across a callback stay
 * valid.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view LOG_CONTEXT = "TweenManager";
constexpr int MAX_LOOP_INDEX = std::numeric_limits<int>::max() / 2;  // keeps loop arithmetic in range
constexpr size_t MAX_SPARE_VALUES_PER_KIND = 64;  // released values kept per value type for new tweens

// Runs user code; an exception is logged and reported as false so the caller can kill the owner.
template <class Fn>
bool Guarded(std::string_view what, Fn&& fn) {
    // Nothing derived from std::exception, or thrown as another type, gets past this point.
    // Callers must act on the false result, because the work inside fn may have stopped halfway.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + " threw: " + e.what() + "; killed", LOG_CONTEXT);
    } catch (...) {
        Log::Exception(std::string(what) + " threw an unknown exception; killed", LOG_CONTEXT);
    }
    return false;
}

// Runs a stored callback from a local, so the callback may safely replace or clear its own slot.
bool Run(std::function<void()>& slot, std::string_view what) {
    // An empty slot counts as success, so callers need not test whether a callback was set.
    if (!slot) return true;
    std::function<void()> callback = std::move(slot);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. The empty
    // slot also stops recursion: when OnUpdate completes its own tween, the nested Write finds no
    // OnUpdate to run.
    slot = nullptr;
    const bool ok = Guarded(what, [&] { callback(); });
    // A callback installed while this one was running is kept; otherwise the one that ran goes
    // back for the next frame.
    if (!slot) slot = std::move(callback);
    return ok;
}

// Asks a liveness predicate; no predicate means alive, a throwing one counts as dead.
bool Ask(std::function<bool()>& slot, std::string_view what) {
    if (!slot) return true;
    std::function<bool()> predicate = std::move(slot);
    slot = nullptr;
    bool result = false;
    // The reset to false covers a predicate that throws, so CheckAlive then kills the owner just
    // as for a plain false.
    if (!Guarded(what, [&] { result = predicate(); })) result = false;
    if (!slot) slot = std::move(predicate);
    return result;
}

// Generation 0 is never issued, so default handles stay expired after a wrap-around.
uint32_t NextGeneration(uint32_t generation) {
    // Skipping 0 matters for parent links too, since a parent generation of 0 is how the code
    // recognises a tween that belongs to no sequence.
    return generation == std::numeric_limits<uint32_t>::max() ? 1 : generation + 1;
}

// Negative and NaN times are misuse; they become 0.
float NonNegative(float seconds, const char* what) {
    // NaN fails the comparison, while positive infinity passes it and is caught by isfinite.
    if (seconds >= 0.0f && std::isfinite(seconds)) return seconds;
    Log::Warning(std::string(what) + ": invalid time " + std::to_string(seconds) + " s, using 0", LOG_CONTEXT);
    return 0.0f;
}

}  // namespace

TweenManager::CallScope::~CallScope() {
    // The decrement comes first, so Collect runs at depth 0. User destructors it triggers may open
    // a new scope, which can then run a collection of its own.
    if (--manager.depth == 0 && manager.collectPending) manager.Collect();
}

TweenManager::~TweenManager() = default;

void TweenManager::SetCapacity(int tweenCount, int sequenceCount) {
    // Capacity only grows: a request below the current slot count adds nothing, and existing slots
    // are never removed.
    if (tweenCount < 0 || sequenceCount < 0) {
        Log::Warning("SetCapacity: negative capacity ignored", LOG_CONTEXT);
        return;
    }
    // Slots are taken from the back of a free list; pushing new ones highest first hands out the lowest first.
    const size_t oldTweens = tweens.size();
    while (tweens.size() < static_cast<size_t>(tweenCount)) tweens.emplace_back();
    // Growing from no slots to 3 pushes 2, 1, 0, and the next Create pops 0.
    for (size_t i = tweens.size(); i > oldTweens; --i) freeTweens.push_back(static_cast<uint32_t>(i - 1));
    const size_t oldSequences = sequences.size();
    while (sequences.size() < static_cast<size_t>(sequenceCount)) sequences.emplace_back();
    for (size_t i = sequences.size(); i > oldSequences; --i) freeSequences.push_back(static_cast<uint32_t>(i - 1));
    order.reserve(static_cast<size_t>(tweenCount + sequenceCount));
}

// ---- Lookup -------------------------------------------------------------------------------------

TweenManager::TweenState* TweenManager::Find(TweenHandle handle) {
    if (handle.index >= tweens.size()) return nullptr;
    TweenState& tween = tweens[handle.index];
    // The generation rejects a handle whose slot has been reused. The killed test is still needed
    // because HandleOf, given a killed slot, builds a handle that carries the already bumped
    // generation.
    return tween.inUse && !tween.killed && tween.generation == handle.generation ? &tween : nullptr;
}

const TweenManager::TweenState* TweenManager::Find(TweenHandle handle) const {
    // The lookup itself modifies nothing, so the const overload can share it and hand the result
    // back as const.
    return const_cast<TweenManager*>(this)->Find(handle);
}

TweenManager::SequenceState* TweenManager::Find(SequenceHandle handle) {
    if (handle.index >= sequences.size()) return nullptr;
    SequenceState& sequence = sequences[handle.index];
    return sequence.inUse && !sequence.killed && sequence.generation == handle.generation ? &sequence : nullptr;
}

const TweenManager::SequenceState* TweenManager::Find(SequenceHandle handle) const {
    return const_cast<TweenManager*>(this)->Find(handle);
}

TweenManager::TweenState* TweenManager::EditTween(TweenHandle handle, const char* what) {
    TweenState* tween = Find(handle);
    if (!tween) Log::Warning(std::string(what) + ": tween handle has expired", LOG_CONTEXT);
    return tween;
}

TweenManager::SequenceState* TweenManager::EditSequence(SequenceHandle handle, const char* what) {
    SequenceState* sequence = Find(handle);
    if (!sequence) Log::Warning(std::string(what) + ": sequence handle has expired", LOG_CONTEXT);
    return sequence;
}

// ---- Creation -----------------------------------------------------------------------------------

TweenBuilder TweenManager::Create(std::unique_ptr<TweenValue> value, float duration, const void* target) {
    if (!value) {
        // The builder returned here holds a default handle. Slot generations start at 1 and skip
        // 0, so no lookup will match it.
        Log::Error("To: null property pointer", LOG_CONTEXT);
        return TweenBuilder(this, {});
    }
    uint32_t index = 0;
    if (!freeTweens.empty()) {
        index = freeTweens.back();
        freeTweens.pop_back();
    } else {
        index = static_cast<uint32_t>(tweens.size());
        tweens.emplace_back();
    }
    // A recycled slot was reset to defaults by Collect, so only the fields that differ from a
    // fresh state are set here. The reference survives later growth, because appending to a deque
    // does not move its elements.
    TweenState& tween = tweens[index];
    tween.inUse = true;
    tween.killed = false;
    tween.value = std::move(value);
    tween.duration = NonNegative(duration, "To");
    tween.target = target;
    // Each live slot has exactly one entry in this list. Collect removes the entry in the same
    // pass that frees the slot, so a reused index cannot be stepped twice per frame.
    order.push_back({false, index});
    return TweenBuilder(this, HandleOf(index));
}

SequenceBuilder TweenManager::Sequence() {
    uint32_t index = 0;
    if (!freeSequences.empty()) {
        index = freeSequences.back();
        freeSequences.pop_back();
    } else {
        index = static_cast<uint32_t>(sequences.size());
        sequences.emplace_back();
    }
    SequenceState& sequence = sequences[index];
    sequence.inUse = true;
    sequence.killed = false;
    // Sequences share the list with tweens, so creation order decides who writes last when both
    // touch one property.
    order.push_back({true, index});
    return SequenceBuilder(this, SequenceHandleOf(index));
}

void TweenManager::AddItem(SequenceHandle handle, SequenceItem item, const char* what) {
    SequenceState* sequence = EditSequence(handle, what);
    if (!sequence) return;
    // Once started, the items and their sorted order are fixed. MoveTimeline relies on this, since
    // it iterates both while callbacks run that could otherwise add items.
    if (sequence->started) {
        Log::Error(std::string(what) + ": the sequence has already started; item ignored", LOG_CONTEXT);
        return;
    }
    if (item.kind == SequenceItem::Kind::Tween) {
        TweenState* tween = Find(item.tween);
        if (!tween) {
            Log::Error(std::string(what) + ": tween handle has expired; item ignored", LOG_CONTEXT);
            return;
        }
        if (tween->parent.generation != 0) {
            Log::Error(std::string(what) + ": tween already belongs to a sequence; item ignored", LOG_CONTEXT);
            return;
        }
        // A tween that has been stepped may have used up part of its delay or written values,
        // which would not match the start time the layout gives it. Waiting in its delay already
        // counts as stepped.
        if (tween->stepped) {
            Log::Error(std::string(what) + ": tween is already playing on its own; item ignored", LOG_CONTEXT);
            return;
        }
        // From here on Update skips the tween and only the sequence's playhead moves it. It keeps
        // its own entry in the update list, so it is still counted, found by target and collected.
        tween->parent = handle;
    }
    sequence->items.push_back(std::move(item));
}

void TweenManager::ApplyFrom(TweenHandle handle) {
    CallScope scope(*this);
    TweenState* tween = EditTween(handle, "From");
    if (!tween) return;
    if (tween->captured) {
        Log::Warning("From: the tween has already read its values; ignored", LOG_CONTEXT);
        return;
    }
    // Marked before the user code runs, so a nested call on the same tween cannot capture twice.
    // When playback begins, Capture sees the flag and leaves these values alone.
    tween->captured = true;
    if (!Guarded("tween getter/setter", [&] { tween->value->CaptureFrom(tween->relative); })) KillTween(*tween, true);
}

bool TweenManager::TimingLocked(const TweenState& tween) const {
    if (tween.started) return true;
    const SequenceState* sequence = tween.parent.generation != 0 ? Find(tween.parent) : nullptr;
    // Starting a sequence freezes the start and length of its items, so a later change to a
    // tween's delay or loops would no longer fit the time reserved for it.
    return sequence && sequence->started;
}

// ---- Tweens -------------------------------------------------------------------------------------

bool TweenManager::CheckAlive(TweenState& tween) {
    if (Ask(tween.alive, "tween alive predicate")) return true;
    // A silent kill: OnKill is not run for a tween whose predicate returned false or threw.
    KillTween(tween, true);
    return false;
}

bool TweenManager::Capture(TweenState& tween) {
    if (tween.captured) return true;
    tween.captured = true;
    // The getter may kill its own tween, so success still has to check the flag before the caller
    // goes on to write.
    if (Guarded("tween getter", [&] { tween.value->Capture(tween.relative); })) return !tween.killed;
    KillTween(tween, true);
    return false;
}

// Turns played seconds into a loop index and a fraction of that loop. With a duration of 2 and 3
// loops, 5 seconds gives loop 2 at 0.5, and 6 seconds gives loop 2 at 1.0 rather than a fourth
// loop at 0.
TweenManager::Playhead TweenManager::PlayheadAt(const TweenState& tween, double elapsed) const {
    const int lastLoop = tween.loops < 0 ? 0 : tween.loops - 1;
    // Handled first because the divisions below need a positive duration. A zero-length tween sits
    // at the end of its last loop, or of loop 0 when it is infinite.
    if (tween.duration <= 0.0f) return {lastLoop, 1.0f};
    if (tween.loops >= 0 && elapsed >= static_cast<double>(tween.duration) * tween.loops) return {lastLoop, 1.0f};
    const double loops = std::floor(elapsed / tween.duration);
    // Converting a double beyond the int range is undefined, so a very long run is pinned here.
    // Half the maximum also leaves room for the end.loop + 1 in CompleteTween.
    if (loops >= MAX_LOOP_INDEX) return {MAX_LOOP_INDEX, 1.0f};
    const int loop = static_cast<int>(loops);
    const float fraction = static_cast<float>((elapsed - loops * tween.duration) / tween.duration);
    if (tween.loops >= 0 && loop > lastLoop) return {lastLoop, 1.0f};  // rounding at the very end
    return {loop, std::clamp(fraction, 0.0f, 1.0f)};
}

bool TweenManager::IsFinishedAt(const TweenState& tween, double elapsed) const {
    if (tween.loops < 0) return false;
    // A zero-length finite tween is finished on its first write. An infinite one never finishes by
    // itself, even at zero length, and keeps writing until it is completed or killed.
    return tween.duration <= 0.0f || elapsed >= static_cast<double>(tween.duration) * tween.loops;
}

// Every value reaches its property through here. A false result means the tween is dead, by an
// exception or by its own setter or OnUpdate, and the caller must stop working on it.
bool TweenManager::Write(TweenState& tween, Playhead playhead) {
    // Yoyo's backward loops mirror the time, not the value, so the eased path is retraced exactly.
    const bool backward = tween.loopType == LoopType::Yoyo && playhead.loop % 2 == 1;
    // In a Yoyo tween's loop 1, a fraction of 0.25 evaluates the curve at 0.75. A Yoyo tween of 2
    // loops therefore ends at progress 0, back at its start value.
    const float progress = backward ? 1.0f - playhead.fraction : playhead.fraction;
    const float eased = tween.curve ? tween.curve->Evaluate(progress) : Evaluate(tween.ease, progress);
    // Only Incremental passes the loop index on to the value; the other loop types apply each loop
    // as cycle 0.
    const int cycle = tween.loopType == LoopType::Incremental ? playhead.loop : 0;
    if (!Guarded("tween setter", [&] { tween.value->Apply(eased, cycle); })) {
        KillTween(tween, true);
        return false;
    }
    // The setter may have killed this tween. OnUpdate must not run after that, though the state
    // itself remains until Collect.
    if (tween.killed) return false;
    if (!Run(tween.onUpdate, "tween OnUpdate")) {
        KillTween(tween, true);
        return false;
    }
    return !tween.killed;
}

void TweenManager::StepTween(TweenState& tween, float delta) {
    // Set before anything can return, so even a tween still in its delay can no longer join a
    // sequence.
    tween.stepped = true;
    if (!CheckAlive(tween)) return;
    if (!tween.started) {
        tween.delayElapsed += delta;
        if (tween.delayElapsed < tween.delay) return;
        // With a delay of 0.5, 0.4 already waited and a frame of 0.25, the wait reaches 0.65 and
        // 0.15 seconds are played. Frame length thus does not shift the animation.
        delta = tween.delayElapsed - tween.delay;  // the part of this frame after the delay plays
        tween.started = true;
        if (!Capture(tween)) return;
    }
    tween.elapsed += delta;
    // The finish test comes after the write, so a frame that overshoots still leaves the property
    // at its final value before OnComplete runs.
    if (!Write(tween, PlayheadAt(tween, tween.elapsed))) return;
    if (IsFinishedAt(tween, tween.elapsed)) FinishTween(tween);
}

void TweenManager::FinishTween(TweenState& tween) {
    if (!Run(tween.onComplete, "tween OnComplete")) {
        KillTween(tween, true);
        return;
    }
    // OnComplete may already have killed the tween. KillTween then returns at once, so OnKill does
    // not run twice.
    KillTween(tween, false);
}

void TweenManager::CompleteTween(TweenState& tween) {
    if (!CheckAlive(tween)) return;
    if (!tween.started) {
        tween.started = true;
        // Completing skips what is left of the delay, but the start and end values must still be
        // captured before anything can be written.
        tween.delayElapsed = tween.delay;
        if (!Capture(tween)) return;
    }
    Playhead end;
    if (tween.loops < 0) {
        // An infinite tween stops at the end of the loop it is in.
        end = {tween.duration > 0.0f ? PlayheadAt(tween, tween.elapsed).loop : 0, 1.0f};
        // With a duration of 1 and 2.5 seconds played, the tween is in loop 2, so it ends there at
        // fraction 1 with 3 seconds elapsed.
        tween.elapsed = static_cast<double>(tween.duration) * (end.loop + 1);
    } else {
        end = {tween.loops - 1, 1.0f};
        tween.elapsed = static_cast<double>(tween.duration) * tween.loops;
    }
    if (!Write(tween, end)) return;
    FinishTween(tween);
}

void TweenManager::KillTween(TweenState& tween, bool silent) {
    if (tween.killed || !tween.inUse) return;
    tween.killed = true;
    // The flag and the new generation are set before OnKill, so the callback already sees its
    // handle as expired and a nested kill does nothing.
    tween.generation = NextGeneration(tween.generation);
    collectPending = true;
    // The result can be ignored: the tween is already dead, and an exception from OnKill has been
    // logged.
    if (!silent) Run(tween.onKill, "tween OnKill");
}

// ---- Sequences ----------------------------------------------------------------------------------

bool TweenManager::CheckAlive(SequenceState& sequence) {
    if (Ask(sequence.alive, "sequence alive predicate")) return true;
    KillSequence(sequence, true);
    return false;
}

// Places items in the order they were added and returns the timeline length; either output may be
// null. Appending A (1 s), joining B (2 s) and appending C (1 s) gives starts 0, 0, 2 and length
// 3. A following Prepend of 0.5 gives 0.5, 0.5, 2.5 and length 3.5.
float TweenManager::LayOut(const SequenceState& sequence, std::vector<float>* starts,
                           std::vector<float>* lengths) const {
    using Kind = SequenceItem::Kind;
    using Place = SequenceItem::Place;
    std::vector<float> itemStarts(sequence.items.size(), 0.0f);
    std::vector<float> itemLengths(sequence.items.size(), 0.0f);
    float end = 0.0f;
    float lastStart = 0.0f;  // where Join places the next tween
    for (size_t i = 0; i < sequence.items.size(); ++i) {
        const SequenceItem& item = sequence.items[i];
        switch (item.kind) {
            case Kind::Tween:
            case Kind::Callback: {
                // Callbacks take no time, and neither does a tween that was killed before the
                // layout.
                float length = 0.0f;
                if (item.kind == Kind::Tween) {
                    if (const TweenState* tween = Find(item.tween)) {
                        const int loops = tween->loops < 0 ? 1 : tween->loops;  // infinite plays once inside
                        length = tween->delay + tween->duration * static_cast<float>(loops);
                    }
                }
                const float start = item.place == Place::Append ? end : item.place == Place::Join ? lastStart : item.at;
                itemStarts[i] = start;
                itemLengths[i] = length;
                lastStart = start;
                // An item joined or inserted early must not shorten the timeline, so the end only
                // ever moves forward.
                end = std::max(end, start + length);
                break;
            }
            case Kind::Interval:
                // A Join right after an interval starts together with the interval, not after it.
                lastStart = end;
                end += item.at;
                break;
            case Kind::Prepend:
                // Shifts everything added so far, inserted items included. Items inserted later
                // use their time as given, without this shift.
                for (size_t j = 0; j < i; ++j) itemStarts[j] += item.at;
                lastStart += item.at;
                end += item.at;
                break;
        }
    }
    if (starts) *starts = std::move(itemStarts);
    if (lengths) *lengths = std::move(itemLengths);
    return end;
}

void TweenManager::StartSequence(SequenceState& sequence) {
    std::vector<float> starts;
    std::vector<float> lengths;
    // The layout is taken once, at the first step or completion. A tween killed after that keeps
    // its time slot, because the stored lengths are not recomputed.
    sequence.duration = LayOut(sequence, &starts, &lengths);
    sequence.order.clear();
    for (size_t i = 0; i < sequence.items.size(); ++i) {
        SequenceItem& item = sequence.items[i];
        item.start = starts[i];
        item.length = lengths[i];
        if (item.kind == SequenceItem::Kind::Tween) {
            if (TweenState* tween = Find(item.tween); tween && tween->loops < 0) {
                Log::Warning("Sequence: a tween with infinite loops plays one loop inside a sequence", LOG_CONTEXT);
                // Must agree with LayOut, which has reserved one loop for such a tween. Without
                // this it would never count as finished inside the sequence.
                tween->loops = 1;
            }
        }
        if (item.kind == SequenceItem::Kind::Tween || item.kind == SequenceItem::Kind::Callback)
            sequence.order.push_back(i);
    }
    // Ties keep the order of adding, so of two tweens on one property the later-added writes last.
    std::stable_sort(sequence.order.begin(), sequence.order.end(),
                     [&](size_t a, size_t b) { return sequence.items[a].start < sequence.items[b].start; });
    sequence.started = true;
}

bool TweenManager::IsForward(const SequenceState& sequence, int loop) const {
    return sequence.loopType != LoopType::Yoyo || loop % 2 == 0;
}

// Moves one tween to where the playhead puts it. The item remembers the last time written and
// whether it completed in this pass, so calling again with an unchanged position writes nothing.
void TweenManager::DriveItem(SequenceItem& item, float timeline, bool forward) {
    TweenState* tween = Find(item.tween);
    if (!tween) return;  // killed on its own; its time in the timeline stays empty
    // An item starting at 2 with length 1 maps playhead 2.4 to 0.4 and playhead 5 to 1, so a step
    // that jumps past the item still lands on its end.
    const float local = std::clamp(timeline - item.start, 0.0f, item.length);
    const bool reached = item.position >= 0.0f;
    const bool completes = forward && !item.done && local >= item.length;
    // A tween resting at its end is left alone, so it does not overwrite a later tween on the same
    // property each frame. The exception is one that still owes its completion in this pass.
    if (reached && local == item.position && !completes) return;
    // Running backwards only undoes what was played. A tween never reached has nothing to undo,
    // and starting it here would capture its values at the wrong moment.
    if (!reached && !forward) return;
    item.position = local;

    if (!CheckAlive(*tween)) return;
    tween->stepped = true;
    double playTime = 0.0;
    if (local < tween->delay) {
        if (!tween->started) return;  // nothing written before the tween's own delay ends
    } else {
        // The started flag survives loops of the sequence, so values are captured on the first
        // pass only and later passes replay between the same ends.
        if (!tween->started) {
            tween->started = true;
            tween->delayElapsed = tween->delay;
            if (!Capture(*tween)) return;
        }
        playTime = local - tween->delay;
    }
    tween->elapsed = playTime;
    if (!Write(*tween, PlayheadAt(*tween, playTime))) return;
    if (forward && !item.done && IsFinishedAt(*tween, playTime)) {
        // Unlike FinishTween, this does not kill the tween after OnComplete, because another loop
        // may replay it; it is released with its sequence. The done flag limits OnComplete to once
        // per forward pass.
        item.done = true;
        if (!Run(tween->onComplete, "tween OnComplete")) KillTween(*tween, true);
    }
}

bool TweenManager::MoveTimeline(SequenceState& sequence, float from, float to, bool forward) {
    (void)from;  // items remember their own positions, which is what decides what to write
    if (forward) {
        for (size_t index : sequence.order) {
            SequenceItem& item = sequence.items[index];
            // Items are visited in start order up to the playhead, so a long step runs the
            // callbacks and tweens it passed in timeline order.
            if (item.start > to) continue;
            if (item.kind == SequenceItem::Kind::Callback) {
                if (item.done) continue;
                // Marked before the call, so a callback that completes its own sequence is not run
                // again by the nested pass.
                item.done = true;
                if (!Run(item.callback, "sequence callback")) {
                    KillSequence(sequence, true);
                    return false;
                }
            } else {
                DriveItem(item, to, true);
            }
            // Any item's user code may kill the sequence. False tells the caller to stop without
            // running OnUpdate or finishing.
            if (sequence.killed) return false;
        }
        return true;
    }
    // Backwards, later items are undone first so the earliest tween of a property writes last.
    for (auto it = sequence.order.rbegin(); it != sequence.order.rend(); ++it) {
        SequenceItem& item = sequence.items[*it];
        // Callbacks fire on forward passes only; a backward Yoyo loop passes over them.
        if (item.kind != SequenceItem::Kind::Tween) continue;
        DriveItem(item, to, false);
        if (sequence.killed) return false;
    }
    return true;
}

bool TweenManager::Rewind(SequenceState& sequence) {
    for (auto it = sequence.order.rbegin(); it != sequence.order.rend(); ++it) {
        SequenceItem& item = sequence.items[*it];
        // Driving an item to its own start gives a local time of 0, which restores the start
        // value. Items at position 0 already hold it, and unreached ones were never written.
        if (item.kind == SequenceItem::Kind::Tween && item.position > 0.0f) DriveItem(item, item.start, false);
        if (sequence.killed) return false;
        // A negative position marks the item as not reached, so the next pass treats it as new.
        item.position = -1.0f;
    }
    return true;
}

void TweenManager::StepSequence(SequenceState& sequence, float delta) {
    if (!CheckAlive(sequence)) return;
    if (!sequence.started) StartSequence(sequence);
    const float duration = sequence.duration;
    float remaining = delta;
    bool finished = false;
    // One step may cross several loops. With a duration of 2, 1.5 played and a delta of 1, the
    // first turn uses 0.5 to close the loop and the second plays 0.5 of the next one.
    while (true) {
        const bool forward = IsForward(sequence, sequence.loop);
        const float from = sequence.timeline;
        const float loopLeft = duration - sequence.loopTime;
        // The comparison is strict, so a step landing exactly on the end closes the loop now and a
        // finite sequence finishes in this frame.
        if (remaining < loopLeft) {
            sequence.loopTime += remaining;
            sequence.elapsed += remaining;
            // In a backward loop of duration 2, 0.5 seconds played puts the playhead at 1.5.
            sequence.timeline = forward ? sequence.loopTime : duration - sequence.loopTime;
            if (!MoveTimeline(sequence, from, sequence.timeline, forward)) return;
            break;
        }
        // This step reaches the end of the loop.
        remaining -= loopLeft;
        sequence.elapsed += loopLeft;
        sequence.loopTime = duration;
        sequence.timeline = forward ? duration : 0.0f;
        // The end of each loop is visited even when the step goes beyond it, so final values are
        // written and callbacks placed at the end are not skipped.
        if (!MoveTimeline(sequence, from, sequence.timeline, forward)) return;
        if (sequence.loops >= 0 && sequence.loop >= sequence.loops - 1) {
            finished = true;
            break;
        }
        ++sequence.loop;
        sequence.loopTime = 0.0f;
        // Clearing the flags lets callbacks and tween completions run again in the next forward
        // pass.
        for (SequenceItem& item : sequence.items) item.done = false;
        // Yoyo keeps the item positions, because its next loop carries on from this end. The other
        // loop types start over, so what was played is first put back to its start.
        if (sequence.loopType != LoopType::Yoyo) {
            if (!Rewind(sequence)) return;
            sequence.timeline = 0.0f;
        }
        if (duration <= 0.0f && sequence.loops < 0) break;  // an empty endless sequence must not spin
    }
    // Runs once per step, however many loops the step crossed.
    if (!Run(sequence.onUpdate, "sequence OnUpdate")) {
        KillSequence(sequence, true);
        return;
    }
    if (sequence.killed) return;
    if (finished) FinishSequence(sequence);
}

void TweenManager::FinishSequence(SequenceState& sequence) {
    if (!Run(sequence.onComplete, "sequence OnComplete")) {
        KillSequence(sequence, true);
        return;
    }
    KillSequence(sequence, false);
}

void TweenManager::CompleteSequence(SequenceState& sequence) {
    if (!CheckAlive(sequence)) return;
    if (!sequence.started) StartSequence(sequence);
    const float duration = sequence.duration;
    // An infinite sequence has no last loop, so the current one serves as the final one.
    const int finalLoop = sequence.loops < 0 ? sequence.loop : sequence.loops - 1;
    const bool forward = IsForward(sequence, sequence.loop);
    // Paused or not, the sequence first plays out the rest of the current pass in its own
    // direction.
    if (!MoveTimeline(sequence, sequence.timeline, forward ? duration : 0.0f, forward)) return;
    sequence.timeline = forward ? duration : 0.0f;
    // Restart ends every pass in the same state; Yoyo may still owe the way back (or forth).
    if (sequence.loopType == LoopType::Yoyo && IsForward(sequence, finalLoop) != forward) {
        for (SequenceItem& item : sequence.items) item.done = false;
        if (!MoveTimeline(sequence, sequence.timeline, forward ? 0.0f : duration, !forward)) return;
        sequence.timeline = forward ? 0.0f : duration;
    }
    sequence.loop = finalLoop;
    sequence.loopTime = duration;
    if (!Run(sequence.onUpdate, "sequence OnUpdate")) {
        KillSequence(sequence, true);
        return;
    }
    if (sequence.killed) return;
    FinishSequence(sequence);
}

void TweenManager::KillSequence(SequenceState& sequence, bool silent) {
    if (sequence.killed || !sequence.inUse) return;
    // Marking the sequence before the tweens' OnKill callbacks run expires its handle, so none of
    // them can add items while the loop below walks the list.
    sequence.killed = true;
    sequence.generation = NextGeneration(sequence.generation);
    collectPending = true;
    for (SequenceItem& item : sequence.items)
        if (item.kind == SequenceItem::Kind::Tween)
            if (TweenState* tween = Find(item.tween)) KillTween(*tween, silent);
    // The sequence's OnKill comes last, when its tweens are dead already. Tweens killed earlier
    // were not found above, so their OnKill is not repeated.
    if (!silent) Run(sequence.onKill, "sequence OnKill");
}

// ---- Frame update and control -------------------------------------------------------------------

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    // A nested update would advance entries a second time within one frame.
    if (updating) {
        Log::Error("Update: called from inside a tween callback; ignored", LOG_CONTEXT);
        return;
    }
    CallScope scope(*this);
    updating = true;
    scaledDelta = NonNegative(scaledDelta, "Update");
    unscaledDelta = NonNegative(unscaledDelta, "Update");
    // Only entries that existed when the update began are advanced; later ones wait a frame.
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry entry = order[i];  // a copy: callbacks may append to `order`
        if (entry.sequence) {
            SequenceState& sequence = sequences[entry.index];
            // Tested at the moment of stepping, because a callback of an earlier entry may have
            // killed or paused this one during the same update.
            if (!sequence.inUse || sequence.killed || sequence.paused) continue;
            StepSequence(sequence, sequence.unscaled ? unscaledDelta : scaledDelta);
        } else {
            TweenState& tween = tweens[entry.index];
            // A tween with a parent is skipped whatever state the sequence is in, so pausing the
            // sequence also holds its tweens.
            if (!tween.inUse || tween.killed || tween.paused || tween.parent.generation != 0) continue;
            StepTween(tween, tween.unscaled ? unscaledDelta : scaledDelta);
        }
    }
    // Cleared before the scope ends, so the collection it may start runs outside the update.
    updating = false;
}

void TweenManager::Complete(TweenHandle handle) {
    // Opened before the lookup, so the state stays in place through all callbacks and is released
    // when the scope closes.
    CallScope scope(*this);
    TweenState* tween = Find(handle);
    if (!tween) return;
    if (tween->parent.generation != 0) {
        Log::Warning("Complete: the tween is driven by a sequence; complete the sequence instead", LOG_CONTEXT);
        return;
    }
    CompleteTween(*tween);
}

void TweenManager::Complete(SequenceHandle handle) {
    CallScope scope(*this);
    if (SequenceState* sequence = Find(handle)) CompleteSequence(*sequence);
}

void TweenManager::Kill(TweenHandle handle, bool complete) {
    CallScope scope(*this);
    TweenState* tween = Find(handle);
    if (!tween) return;
    // Completing would finish and kill the tween behind the back of the timeline that positions
    // it, so the request is reduced to a plain kill.
    if (complete && tween->parent.generation != 0) {
        Log::Warning("Kill: a tween inside a sequence cannot be completed; killed where it is", LOG_CONTEXT);
        complete = false;
    }
    if (complete)
        CompleteTween(*tween);
    else
        KillTween(*tween, false);
}

void TweenManager::Kill(SequenceHandle handle, bool complete) {
    CallScope scope(*this);
    SequenceState* sequence = Find(handle);
    if (!sequence) return;
    if (complete)
        CompleteSequence(*sequence);
    else
        KillSequence(*sequence, false);
}

void TweenManager::KillAll(bool complete) {
    CallScope scope(*this);
    // The count is taken once, so entries added by callbacks are not visited. The list cannot
    // shrink here, as the open scope holds back Collect.
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry entry = order[i];
        if (entry.sequence) {
            // An entry that an earlier callback already killed yields a handle that Find rejects,
            // so this call does nothing for it.
            Kill(SequenceHandleOf(entry.index), complete);
        } else if (tweens[entry.index].parent.generation == 0) {
            Kill(HandleOf(entry.index), complete);  // tweens in sequences go with their sequence
        }
    }
}

void TweenManager::Kill(const void* target, bool complete) {
    if (!target) {
        Log::Warning("Kill: null target matches nothing", LOG_CONTEXT);
        return;
    }
    CallScope scope(*this);
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry entry = order[i];
        if (entry.sequence) {
            const SequenceState& sequence = sequences[entry.index];
            if (sequence.inUse && !sequence.killed && sequence.target == target)
                Kill(SequenceHandleOf(entry.index), complete);
        } else {
            TweenState& tween = tweens[entry.index];
            if (!tween.inUse || tween.killed || tween.target != target) continue;
            if (tween.parent.generation != 0)
                KillTween(tween, false);  // dropped from its sequence, which plays on
            else
                Kill(HandleOf(entry.index), complete);
        }
    }
}

void TweenManager::Pause(TweenHandle handle) {
    // No scope is needed here: pausing runs no user code and kills nothing.
    TweenState* tween = Find(handle);
    if (!tween) return;
    if (tween->parent.generation != 0) {
        Log::Warning("Pause: the tween is driven by a sequence; pause the sequence instead", LOG_CONTEXT);
        return;
    }
    tween->paused = true;
}

void TweenManager::Pause(SequenceHandle handle) {
    if (SequenceState* sequence = Find(handle)) sequence->paused = true;
}

void TweenManager::Play(TweenHandle handle) {
    TweenState* tween = Find(handle);
    if (!tween) return;
    if (tween->parent.generation != 0) {
        Log::Warning("Play: the tween is driven by a sequence; play the sequence instead", LOG_CONTEXT);
        return;
    }
    tween->paused = false;
}

void TweenManager::Play(SequenceHandle handle) {
    if (SequenceState* sequence = Find(handle)) sequence->paused = false;
}

bool TweenManager::IsPlaying(TweenHandle handle) const {
    const TweenState* tween = Find(handle);
    if (!tween) return false;
    // The tween's own paused flag is not used inside a sequence, so the answer comes from the
    // parent.
    if (tween->parent.generation != 0) return IsPlaying(tween->parent);
    return !tween->paused;
}

bool TweenManager::IsPlaying(SequenceHandle handle) const {
    const SequenceState* sequence = Find(handle);
    return sequence && !sequence->paused;
}

bool TweenManager::IsActive(TweenHandle handle) const { return Find(handle) != nullptr; }

bool TweenManager::IsActive(SequenceHandle handle) const { return Find(handle) != nullptr; }

float TweenManager::Elapsed(TweenHandle handle) const {
    const TweenState* tween = Find(handle);
    // For a tween inside a sequence this is its time in the current pass, so it falls back when
    // the sequence rewinds or runs backwards.
    return tween ? static_cast<float>(tween->elapsed) : 0.0f;
}

float TweenManager::Elapsed(SequenceHandle handle) const {
    const SequenceState* sequence = Find(handle);
    return sequence ? static_cast<float>(sequence->elapsed) : 0.0f;
}

float TweenManager::Duration(TweenHandle handle) const {
    const TweenState* tween = Find(handle);
    return tween ? tween->duration : 0.0f;
}

float TweenManager::Duration(SequenceHandle handle) const {
    const SequenceState* sequence = Find(handle);
    if (!sequence) return 0.0f;
    // Before the start the length is worked out from the current items and settings, so it can
    // still change; afterwards the stored value is fixed.
    return sequence->started ? sequence->duration : LayOut(*sequence, nullptr, nullptr);
}

// Walks the whole list, so the cost grows with the number of entries.
bool TweenManager::IsTweening(const void* target) const {
    if (!target) return false;
    for (const Entry& entry : order) {
        if (entry.sequence) {
            const SequenceState& sequence = sequences[entry.index];
            if (sequence.inUse && !sequence.killed && sequence.target == target) return true;
        } else {
            const TweenState& tween = tweens[entry.index];
            if (tween.inUse && !tween.killed && tween.target == target) return true;
        }
    }
    return false;
}

int TweenManager::ActiveCount() const {
    int count = 0;
    for (const Entry& entry : order) {
        // Killed entries stay in the list until Collect, so its size alone would count too many.
        const bool active = entry.sequence ? sequences[entry.index].inUse && !sequences[entry.index].killed
                                           : tweens[entry.index].inUse && !tweens[entry.index].killed;
        if (active) ++count;
    }
    return count;
}

// ---- Release ------------------------------------------------------------------------------------

void TweenManager::Collect() {
    // Cleared first, so a kill made by user code during this collection sets it again and is not
    // lost.
    collectPending = false;
    // Released state is destroyed only after the lists are consistent again: destroying a callback's
    // captures may run user code that calls back into the manager.
    // The lists of released state are kept between collections for their capacity; taken out of
    // the members while in use, so a collection started from a destructor gets lists of its own.
    std::vector<TweenState> deadTweens = std::move(spareDeadTweens);
    std::vector<SequenceState> deadSequences = std::move(spareDeadSequences);
    deadTweens.clear();
    deadSequences.clear();
    // The predicate moves state out and frees slots, which works because it is applied exactly
    // once to each entry. Surviving entries keep their relative order, and with it their update
    // order.
    std::erase_if(order, [&](const Entry& entry) {
        if (entry.sequence) {
            SequenceState& sequence = sequences[entry.index];
            if (!sequence.killed) return false;
            // Carried over the reset, because going back to the default generation would let
            // handles from earlier users of the slot match again.
            const uint32_t generation = sequence.generation;
            deadSequences.push_back(std::move(sequence));
            sequence = SequenceState{};
            sequence.generation = generation;
            freeSequences.push_back(entry.index);
        } else {
            TweenState& tween = tweens[entry.index];
            if (!tween.killed) return false;
            const uint32_t generation = tween.generation;
            deadTweens.push_back(std::move(tween));
            tween = TweenState{};
            tween.generation = generation;
            freeTweens.push_back(entry.index);
        }
        return true;
    });
    // Values are kept for later tweens once their getters and setters are gone.
    for (TweenState& tween : deadTweens) {
        if (!tween.value) continue;
        // Releasing may run user destructors that start tweens or collect again, so the spare list
        // is only examined afterwards.
        tween.value->Release();
        std::vector<std::unique_ptr<TweenValue>>& spare = spareValues[tween.value->Kind()];
        // A value that does not fit stays in deadTweens and is destroyed with it below.
        if (spare.size() < MAX_SPARE_VALUES_PER_KIND) spare.push_back(std::move(tween.value));
    }
    // Remaining callbacks and their captures are destroyed here, and that can start a nested
    // collection, so the lists are handed back only afterwards.
    deadTweens.clear();
    deadSequences.clear();
    // A nested collection may already have returned its own list, so the one with the larger
    // capacity is kept.
    if (deadTweens.capacity() > spareDeadTweens.capacity()) spareDeadTweens = std::move(deadTweens);
    if (deadSequences.capacity() > spareDeadSequences.capacity()) spareDeadSequences = std::move(deadSequences);
}

}  // namespace engine
