/*
 * Turns chained calls into changes to a sequence whose state the manager holds. Settings go
 * through Edit, which fetches that state and changes it in place; tweens, intervals and callbacks
 * go through Add, which fills a fresh item and hands it to the manager. Both return the builder
 * whatever happens, so a failed call does not break the chain. The method name is passed along to
 * identify the call in log messages.
 */
#include "engine/tween/SequenceBuilder.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

constexpr const char* LOG_CONTEXT = "SequenceBuilder";

// Negative and NaN times are misuse; they become 0.
float ValidTime(float seconds, const char* what) {
    // Written as a positive test so that NaN, which fails every comparison, falls through to the
    // warning; isfinite rejects infinity. Insert(-0.5, tween) therefore still places the tween, at
    // 0.
    if (seconds >= 0.0f && std::isfinite(seconds)) return seconds;
    Log::Warning(std::string(what) + ": invalid time " + std::to_string(seconds) + " s, using 0", LOG_CONTEXT);
    return 0.0f;
}

}  // namespace

// Defined in this source file, so only code here can instantiate it. `change` runs before Edit
// returns, or not at all, which is why the setters can capture their parameters by reference and
// move from them.
template <class Change>
SequenceBuilder& SequenceBuilder::Edit(const char* what, Change&& change) {
    if (!manager) {
        Log::Warning(std::string(what) + ": builder has no manager", LOG_CONTEXT);
        return *this;
    }
    // A null result means there is nothing to edit, so the change is skipped.
    if (auto* sequence = manager->EditSequence(handle, what)) change(*sequence);
    return *this;
}

// Counterpart of Edit for timeline items: `fill` sets only the fields its kind of item needs and
// the rest keep their defaults.
template <class Fill>
SequenceBuilder& SequenceBuilder::Add(const char* what, Fill&& fill) {
    if (!manager) {
        Log::Warning(std::string(what) + ": builder has no manager", LOG_CONTEXT);
        return *this;
    }
    TweenManager::SequenceItem item;
    fill(item);
    // By now `fill` has run, so a callback argument has already been moved into the item, even if
    // the manager then turns the item down.
    manager->AddItem(handle, std::move(item), what);
    return *this;
}

SequenceBuilder& SequenceBuilder::Append(TweenHandle tween) {
    using Item = TweenManager::SequenceItem;
    return Add("Append", [&](auto& item) {
        item.kind = Item::Kind::Tween;
        item.place = Item::Place::Append;
        item.tween = tween;
    });
}

SequenceBuilder& SequenceBuilder::Join(TweenHandle tween) {
    using Item = TweenManager::SequenceItem;
    // Differs from Append only in `place`; the start time is not worked out here, so `at` stays at
    // its default.
    return Add("Join", [&](auto& item) {
        item.kind = Item::Kind::Tween;
        item.place = Item::Place::Join;
        item.tween = tween;
    });
}

SequenceBuilder& SequenceBuilder::Insert(float atSeconds, TweenHandle tween) {
    using Item = TweenManager::SequenceItem;
    // Checked before Add, so a bad time is reported even when the builder has no manager.
    const float at = ValidTime(atSeconds, "Insert");
    return Add("Insert", [&](auto& item) {
        item.kind = Item::Kind::Tween;
        item.place = Item::Place::Insert;
        item.at = at;
        item.tween = tween;
    });
}

SequenceBuilder& SequenceBuilder::AppendInterval(float seconds) {
    using Item = TweenManager::SequenceItem;
    const float length = ValidTime(seconds, "AppendInterval");
    return Add("AppendInterval", [&](auto& item) {
        item.kind = Item::Kind::Interval;
        // For an interval `at` carries a length, not a position on the timeline.
        item.at = length;
    });
}

SequenceBuilder& SequenceBuilder::PrependInterval(float seconds) {
    using Item = TweenManager::SequenceItem;
    const float length = ValidTime(seconds, "PrependInterval");
    return Add("PrependInterval", [&](auto& item) {
        // Prepending is a kind of its own rather than a `place`, and `at` is again a length.
        item.kind = Item::Kind::Prepend;
        item.at = length;
    });
}

SequenceBuilder& SequenceBuilder::AppendCallback(std::function<void()> callback) {
    using Item = TweenManager::SequenceItem;
    return Add("AppendCallback", [&](auto& item) {
        // Callbacks use the same `place` values as tweens, but fill `callback` instead of `tween`.
        item.kind = Item::Kind::Callback;
        item.place = Item::Place::Append;
        item.callback = std::move(callback);
    });
}

SequenceBuilder& SequenceBuilder::InsertCallback(float atSeconds, std::function<void()> callback) {
    using Item = TweenManager::SequenceItem;
    const float at = ValidTime(atSeconds, "InsertCallback");
    return Add("InsertCallback", [&](auto& item) {
        item.kind = Item::Kind::Callback;
        item.place = Item::Place::Insert;
        item.at = at;
        item.callback = std::move(callback);
    });
}

SequenceBuilder& SequenceBuilder::SetLoops(int loops, LoopType type) {
    return Edit("SetLoops", [&](auto& sequence) {
        // -1 passes as infinite, -3 is reported and becomes 1, and 0 becomes 1 below without a
        // warning.
        if (loops < -1) {
            Log::Warning("SetLoops: " + std::to_string(loops) + " loops is invalid, playing once", LOG_CONTEXT);
            loops = 1;
        }
        // The loop count is kept; only the type is replaced.
        if (type == LoopType::Incremental) {
            Log::Warning("SetLoops: sequences cannot loop incrementally; using Restart", LOG_CONTEXT);
            type = LoopType::Restart;
        }
        sequence.loops = loops == 0 ? 1 : loops;
        sequence.loopType = type;
    });
}

SequenceBuilder& SequenceBuilder::SetUpdate(bool unscaledTime) {
    return Edit("SetUpdate", [&](auto& sequence) { sequence.unscaled = unscaledTime; });
}

SequenceBuilder& SequenceBuilder::SetTarget(const void* key) {
    // Only the pointer is stored; it is not dereferenced here.
    return Edit("SetTarget", [&](auto& sequence) { sequence.target = key; });
}

SequenceBuilder& SequenceBuilder::SetAlive(std::function<bool()> alive) {
    return Edit("SetAlive", [&](auto& sequence) { sequence.alive = std::move(alive); });
}

SequenceBuilder& SequenceBuilder::OnUpdate(std::function<void()> callback) {
    // Assigned, not added: a second call replaces the earlier callback. The same holds for
    // OnComplete and OnKill.
    return Edit("OnUpdate", [&](auto& sequence) { sequence.onUpdate = std::move(callback); });
}

SequenceBuilder& SequenceBuilder::OnComplete(std::function<void()> callback) {
    return Edit("OnComplete", [&](auto& sequence) { sequence.onComplete = std::move(callback); });
}

SequenceBuilder& SequenceBuilder::OnKill(std::function<void()> callback) {
    return Edit("OnKill", [&](auto& sequence) { sequence.onKill = std::move(callback); });
}

}  // namespace engine
