#pragma once
// Owns and advances every tween and sequence of one frame loop. The frame loop holds one instance and
// calls Update once per frame; nothing here is global.
//
// Callbacks (OnUpdate, OnComplete, OnKill, sequence callbacks, getters and setters) may kill any tween,
// call KillAll or start new tweens: killed entries are only released once the outermost manager call
// returns, and tweens started during Update first advance on the next Update. A callback that throws
// is logged with Log::Exception and its tween or sequence is killed silently.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/SequenceBuilder.h"
#include "engine/tween/TweenBuilder.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/TweenValue.h"

namespace engine {

// The value type a getter yields, which is the type the tween interpolates.
template <class Getter>
using TweenValueOf = std::decay_t<std::invoke_result_t<Getter&>>;

class TweenManager {
public:
    static constexpr Ease DEFAULT_EASE = Ease::OutQuad;  // ease of a tween that never calls SetEase

    TweenManager() = default;
    // Releases everything without running any setter or callback.
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Pre-allocates storage for this many tweens and sequences; more than that still works (it grows).
    void SetCapacity(int tweens, int sequences);
    // Advances every playing tween and sequence by its clock's delta in seconds; once per frame.
    void Update(float scaledDelta, float unscaledDelta);

    // Tweens the value behind getter/setter to `endValue` over `durationSeconds`. The value type comes
    // from the getter: float, int (rounded to nearest), glm::vec2/vec3/vec4 or glm::quat (slerp).
    // The start value is read when playback begins, after any delay.
    template <class Getter, class Setter>
        requires TweenableValue<TweenValueOf<Getter>> && std::is_invocable_v<Setter&, TweenValueOf<Getter>>
    TweenBuilder To(Getter getter, Setter setter, TweenValueOf<Getter> endValue, float durationSeconds) {
        using T = TweenValueOf<Getter>;
        return Create(MakeValue<T>(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)),
                                   endValue),
                      durationSeconds, nullptr);
    }
    // Tweens `*property`, which must outlive the tween; the pointer also becomes the tween's target key.
    template <TweenableValue T>
    TweenBuilder To(T* property, std::type_identity_t<T> endValue, float durationSeconds) {
        if (!property) return Create(nullptr, durationSeconds, nullptr);  // logged there
        return Create(MakeValue<T>([property] { return *property; }, [property](T value) { *property = value; },
                                   endValue),
                      durationSeconds, property);
    }
    // Starts an empty sequence; fill it through the returned builder before the next Update.
    SequenceBuilder Sequence();
    // Builder for changing the settings of a tween or sequence that already exists.
    TweenBuilder Edit(TweenHandle tween) { return TweenBuilder(this, tween); }
    SequenceBuilder Edit(SequenceHandle sequence) { return SequenceBuilder(this, sequence); }

    // Jumps to the end value and runs OnUpdate, OnComplete and OnKill; an infinite tween ends at the end
    // of its current loop. A tween inside a sequence cannot be completed on its own (logged, ignored).
    void Complete(TweenHandle tween);
    // Plays the sequence to its final state at once: the rest of the current pass, and for Yoyo the way
    // back if the last loop runs backwards; callbacks and tween completions passed on the way run.
    // An infinite sequence ends at the end of its current loop.
    void Complete(SequenceHandle sequence);
    // Stops the tween where it is (or completes it first) and runs OnKill. A tween inside a sequence is
    // dropped from it and no longer writes (once the sequence has started its time there stays, empty);
    // completing it on its own is not allowed.
    void Kill(TweenHandle tween, bool complete = false);
    // Stops the sequence and every tween in it (or completes it first).
    void Kill(SequenceHandle sequence, bool complete = false);
    // Kills every tween and sequence; ones started by callbacks during the call survive.
    void KillAll(bool complete = false);
    // Kills every tween and sequence whose target key is `target`, including tweens inside sequences
    // (which are dropped, never completed). A null target matches nothing.
    void Kill(const void* target, bool complete = false);

    // Stops advancing the tween or sequence until Play; a tween inside a sequence follows its sequence.
    void Pause(TweenHandle tween);
    void Pause(SequenceHandle sequence);
    // Resumes a paused tween or sequence.
    void Play(TweenHandle tween);
    void Play(SequenceHandle sequence);
    // Active and not paused (a tween inside a sequence reports its sequence's state).
    bool IsPlaying(TweenHandle tween) const;
    bool IsPlaying(SequenceHandle sequence) const;
    // Not yet finished or killed; false for every expired or default handle.
    bool IsActive(TweenHandle tween) const;
    bool IsActive(SequenceHandle sequence) const;
    // Seconds played after the delay, over all loops; 0 for an expired handle.
    float Elapsed(TweenHandle tween) const;
    float Elapsed(SequenceHandle sequence) const;
    // Seconds of one loop (without delay); for a sequence, the length of its timeline.
    float Duration(TweenHandle tween) const;
    float Duration(SequenceHandle sequence) const;

    // True while any tween or sequence with this target key is active.
    bool IsTweening(const void* target) const;
    // Active tweens (inside sequences too) plus active sequences.
    int ActiveCount() const;

private:
    friend class TweenBuilder;
    friend class SequenceBuilder;

    struct TweenState {
        uint32_t generation = 1;  // bumped on kill, so handles expire at once
        bool inUse = false;
        bool killed = false;      // handles expired; the slot is released by Collect
        std::unique_ptr<TweenValue> value;
        float duration = 0.0f;    // seconds per loop
        float delay = 0.0f;
        float delayElapsed = 0.0f;
        double elapsed = 0.0;     // seconds played after the delay, over all loops
        int loops = 1;            // -1 = infinite
        LoopType loopType = LoopType::Restart;
        Ease ease = DEFAULT_EASE;
        std::optional<AnimationCurve> curve;
        bool unscaled = false;
        bool relative = false;
        bool paused = false;
        bool stepped = false;     // updated at least once; only fresh tweens may join a sequence
        bool started = false;     // delay over, playing
        bool captured = false;    // start and end values resolved
        const void* target = nullptr;
        SequenceHandle parent;    // the sequence driving this tween; default when independent
        std::function<bool()> alive;
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        std::function<void()> onKill;
    };

    struct SequenceItem {
        enum class Kind { Tween, Callback, Interval, Prepend };
        enum class Place { Append, Join, Insert };
        Kind kind = Kind::Tween;
        Place place = Place::Append;
        float at = 0.0f;         // Insert time, or the interval's length
        TweenHandle tween;
        std::function<void()> callback;
        float start = 0.0f;      // timeline seconds, laid out when the sequence starts
        float length = 0.0f;
        float position = -1.0f;  // tween time last written; negative until reached in this pass
        bool done = false;       // callback ran / tween completed in the current loop
    };

    struct SequenceState {
        uint32_t generation = 1;
        bool inUse = false;
        bool killed = false;
        std::vector<SequenceItem> items;  // in the order they were added
        std::vector<size_t> order;        // tween and callback items sorted by start time
        float duration = 0.0f;            // timeline seconds of one loop
        int loops = 1;
        LoopType loopType = LoopType::Restart;
        bool unscaled = false;
        bool paused = false;
        bool started = false;
        int loop = 0;                     // index of the current loop
        float loopTime = 0.0f;            // seconds played in the current loop
        float timeline = 0.0f;            // playhead; runs backwards in Yoyo's odd loops
        double elapsed = 0.0;
        const void* target = nullptr;
        std::function<bool()> alive;
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        std::function<void()> onKill;
    };

    struct Entry {  // update order: creation order of tweens and sequences alike
        bool sequence = false;
        uint32_t index = 0;
    };

    struct Playhead {
        int loop = 0;
        float fraction = 0.0f;  // of the loop, before Yoyo mirroring and easing
    };

    // Counts nested manager calls; the outermost one releases killed entries on the way out.
    class CallScope {
    public:
        explicit CallScope(TweenManager& manager) : manager(manager) { ++manager.depth; }
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        TweenManager& manager;
    };

    TweenBuilder Create(std::unique_ptr<TweenValue> value, float duration, const void* target);
    // A value object for a new tween: one released by an earlier tween of the same type when there
    // is one, so steady play starts its tweens without allocating.
    template <TweenableValue T>
    std::unique_ptr<TweenValue> MakeValue(std::function<T()> getter, std::function<void(T)> setter, T endValue) {
        std::vector<std::unique_ptr<TweenValue>>& spare = spareValues[TweenValueKind<T>()];
        if (spare.empty()) return std::make_unique<TypedTweenValue<T>>(std::move(getter), std::move(setter), endValue);
        std::unique_ptr<TweenValue> value = std::move(spare.back());
        spare.pop_back();
        static_cast<TypedTweenValue<T>&>(*value).Reset(std::move(getter), std::move(setter), endValue);
        return value;
    }
    TweenState* Find(TweenHandle handle);
    const TweenState* Find(TweenHandle handle) const;
    SequenceState* Find(SequenceHandle handle);
    const SequenceState* Find(SequenceHandle handle) const;
    TweenHandle HandleOf(uint32_t index) const { return {index, tweens[index].generation}; }
    SequenceHandle SequenceHandleOf(uint32_t index) const { return {index, sequences[index].generation}; }
    // Lookups for the builders: log a warning naming `what` when the handle has expired.
    TweenState* EditTween(TweenHandle handle, const char* what);
    SequenceState* EditSequence(SequenceHandle handle, const char* what);
    void AddItem(SequenceHandle handle, SequenceItem item, const char* what);
    void ApplyFrom(TweenHandle handle);
    // True once the tween's delay and loops can no longer change: it started, or its sequence did.
    bool TimingLocked(const TweenState& tween) const;

    // Tweens
    bool CheckAlive(TweenState& tween);
    bool Capture(TweenState& tween);
    Playhead PlayheadAt(const TweenState& tween, double elapsed) const;
    bool IsFinishedAt(const TweenState& tween, double elapsed) const;
    bool Write(TweenState& tween, Playhead playhead);
    void StepTween(TweenState& tween, float delta);
    void FinishTween(TweenState& tween);
    void CompleteTween(TweenState& tween);
    void KillTween(TweenState& tween, bool silent);

    // Sequences
    bool CheckAlive(SequenceState& sequence);
    float LayOut(const SequenceState& sequence, std::vector<float>* starts, std::vector<float>* lengths) const;
    void StartSequence(SequenceState& sequence);
    bool IsForward(const SequenceState& sequence, int loop) const;
    bool MoveTimeline(SequenceState& sequence, float from, float to, bool forward);
    void DriveItem(SequenceItem& item, float timeline, bool forward);
    bool Rewind(SequenceState& sequence);
    void StepSequence(SequenceState& sequence, float delta);
    void FinishSequence(SequenceState& sequence);
    void CompleteSequence(SequenceState& sequence);
    void KillSequence(SequenceState& sequence, bool silent);

    void Collect();  // releases killed slots; only when no manager call is on the stack

    // Deques keep element addresses stable while callbacks create tweens mid-update.
    std::deque<TweenState> tweens;
    std::deque<SequenceState> sequences;
    std::vector<uint32_t> freeTweens;
    std::vector<uint32_t> freeSequences;
    std::vector<Entry> order;
    // Released tween values by TweenValueKind, for MakeValue; a few at most of each.
    std::array<std::vector<std::unique_ptr<TweenValue>>, TWEEN_VALUE_KINDS> spareValues;
    std::vector<TweenState> spareDeadTweens;        // Collect's working lists, kept for their capacity
    std::vector<SequenceState> spareDeadSequences;
    int depth = 0;
    bool updating = false;
    bool collectPending = false;
};

}  // namespace engine
