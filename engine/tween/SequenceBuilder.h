#pragma once
// Fluent construction of a sequence, returned by TweenManager::Sequence. Non-owning: holds the manager
// pointer and the sequence's handle, must not outlive the manager, and converts to SequenceHandle.
// Items can only be added before the sequence's first update; times are seconds on its timeline.
#include <functional>

#include "engine/tween/LoopType.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

class TweenManager;

class SequenceBuilder {
public:
    // Wraps an existing sequence; an expired handle makes every call log a warning and do nothing.
    SequenceBuilder(TweenManager* manager, SequenceHandle handle) : manager(manager), handle(handle) {}

    // Places a tween at the current end (the latest end of everything placed so far); from now on
    // the sequence drives it. The tween must not have been updated yet.
    SequenceBuilder& Append(TweenHandle tween);
    // Places a tween at the start time of the most recently placed tween, callback or interval, so the
    // two run together.
    SequenceBuilder& Join(TweenHandle tween);
    // Places a tween at an absolute time; the sequence lengthens if the tween ends later.
    SequenceBuilder& Insert(float atSeconds, TweenHandle tween);
    // Adds empty time at the end.
    SequenceBuilder& AppendInterval(float seconds);
    // Adds empty time at the start, moving everything placed so far later.
    SequenceBuilder& PrependInterval(float seconds);
    // Runs `callback` when the playhead, moving forwards, reaches the current end.
    SequenceBuilder& AppendCallback(std::function<void()> callback);
    // Runs `callback` when the playhead, moving forwards, reaches `atSeconds`.
    SequenceBuilder& InsertCallback(float atSeconds, std::function<void()> callback);
    // Number of loops (-1 = infinite, 0 is treated as 1) and how each loop starts; Incremental is not
    // supported for sequences and falls back to Restart with a warning.
    SequenceBuilder& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advance by unscaled time, ignoring the time scale.
    SequenceBuilder& SetUpdate(bool unscaledTime);
    // Key for TweenManager::Kill(target) and IsTweening(target).
    SequenceBuilder& SetTarget(const void* key);
    // Liveness predicate asked every update; false kills the sequence and its tweens silently.
    SequenceBuilder& SetAlive(std::function<bool()> alive);
    // Runs after every update of the sequence.
    SequenceBuilder& OnUpdate(std::function<void()> callback);
    // Runs once when the last loop finishes or the sequence is completed.
    SequenceBuilder& OnComplete(std::function<void()> callback);
    // Runs when the sequence is killed or finishes (after OnComplete); not when killed silently.
    SequenceBuilder& OnKill(std::function<void()> callback);

    // The sequence this builder configures.
    SequenceHandle Handle() const { return handle; }
    operator SequenceHandle() const { return handle; }  // NOLINT: implicit so builders chain into handles

private:
    // Runs `change` on the sequence's state; logs and skips it when the handle has expired.
    template <class Change>
    SequenceBuilder& Edit(const char* what, Change&& change);
    // Hands an item to the manager, which checks it and the sequence before adding it.
    template <class Fill>
    SequenceBuilder& Add(const char* what, Fill&& fill);

    TweenManager* manager;
    SequenceHandle handle;
};

}  // namespace engine
