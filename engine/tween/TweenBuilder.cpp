/*
 * Applies chained settings to a tween whose state the manager holds. Nearly every setter passes a
 * small change to Edit, which looks the tween up and runs the change on it at once. Some changes
 * are refused with a warning once the tween has gone too far for them: loops and delay depend on
 * its timing, relative mode on whether its values have been read. From is the exception and goes
 * straight to the manager.
 */
#include "engine/tween/TweenBuilder.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

constexpr const char* LOG_CONTEXT = "TweenBuilder";

}  // namespace

// The manager looks the tween up on every call, so a builder kept past its tween's end stays harmless.
template <class Change>
TweenBuilder& TweenBuilder::Edit(const char* what, Change&& change) {
    if (!manager) {
        Log::Warning(std::string(what) + ": builder has no manager", LOG_CONTEXT);
        return *this;
    }
    // With no tween to edit the change is skipped, yet the chain goes on.
    if (auto* tween = manager->EditTween(handle, what)) change(*tween);
    return *this;
}

TweenBuilder& TweenBuilder::SetEase(Ease ease) {
    return Edit("SetEase", [&](auto& tween) {
        tween.ease = ease;
        // Drops a curve set earlier, so the last SetEase call wins.
        tween.curve.reset();
    });
}

TweenBuilder& TweenBuilder::SetEase(AnimationCurve curve) {
    return Edit("SetEase", [&](auto& tween) {
        // An empty curve evaluates to 0 everywhere and would hold the tween at zero progress, so
        // the previous easing is kept.
        if (curve.IsEmpty())
            Log::Warning("SetEase: empty curve ignored", LOG_CONTEXT);
        else
            tween.curve = std::move(curve);
    });
}

TweenBuilder& TweenBuilder::SetLoops(int loops, LoopType type) {
    return Edit("SetLoops", [&](auto& tween) {
        // Generation 0 is never issued, so a nonzero one means the tween belongs to a sequence. A
        // tween outside any sequence may still change its loops after starting.
        if (manager->TimingLocked(tween) && tween.parent.generation != 0) {
            Log::Warning("SetLoops: the tween's sequence has started; its timing is fixed", LOG_CONTEXT);
            return;
        }
        if (loops < -1) {
            Log::Warning("SetLoops: " + std::to_string(loops) + " loops is invalid, playing once", LOG_CONTEXT);
            loops = 1;
        }
        // 0 loops becomes 1 and -1 stays infinite. Unlike a sequence, a tween accepts Incremental.
        tween.loops = loops == 0 ? 1 : loops;
        tween.loopType = type;
    });
}

TweenBuilder& TweenBuilder::SetDelay(float seconds) {
    return Edit("SetDelay", [&](auto& tween) {
        // Refused for tweens in or out of a sequence, unlike SetLoops. Tested before the value, so
        // a late call only warns about being late.
        if (manager->TimingLocked(tween)) {
            Log::Warning("SetDelay: the tween has already started; ignored", LOG_CONTEXT);
            return;
        }
        // The negated comparison catches NaN as well as negatives; infinity needs the second test.
        if (!(seconds >= 0.0f) || !std::isfinite(seconds)) {
            Log::Warning("SetDelay: invalid delay " + std::to_string(seconds) + " s, using 0", LOG_CONTEXT);
            seconds = 0.0f;
        }
        tween.delay = seconds;
    });
}

TweenBuilder& TweenBuilder::SetUpdate(bool unscaledTime) {
    return Edit("SetUpdate", [&](auto& tween) { tween.unscaled = unscaledTime; });
}

TweenBuilder& TweenBuilder::SetRelative(bool relative) {
    return Edit("SetRelative", [&](auto& tween) {
        // Once the values are read, switching would change the meaning of an end value already in
        // use.
        if (tween.captured)
            Log::Warning("SetRelative: the tween has already read its values; ignored", LOG_CONTEXT);
        else
            tween.relative = relative;
    });
}

TweenBuilder& TweenBuilder::SetTarget(const void* key) {
    return Edit("SetTarget", [&](auto& tween) { tween.target = key; });
}

TweenBuilder& TweenBuilder::SetAlive(std::function<bool()> alive) {
    return Edit("SetAlive", [&](auto& tween) { tween.alive = std::move(alive); });
}

TweenBuilder& TweenBuilder::From() {
    // Acts at once instead of storing a setting, so its place in the chain matters: SetRelative
    // has to come before it.
    if (manager) manager->ApplyFrom(handle);
    return *this;
}

TweenBuilder& TweenBuilder::OnUpdate(std::function<void()> callback) {
    // Replaces any earlier callback rather than adding to it, as do OnComplete and OnKill.
    return Edit("OnUpdate", [&](auto& tween) { tween.onUpdate = std::move(callback); });
}

TweenBuilder& TweenBuilder::OnComplete(std::function<void()> callback) {
    return Edit("OnComplete", [&](auto& tween) { tween.onComplete = std::move(callback); });
}

TweenBuilder& TweenBuilder::OnKill(std::function<void()> callback) {
    return Edit("OnKill", [&](auto& tween) { tween.onKill = std::move(callback); });
}

}  // namespace engine
