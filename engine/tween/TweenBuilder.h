#pragma once
// Fluent settings for one tween, returned by TweenManager::To. Non-owning: it holds the manager
// pointer and the tween's handle, must not outlive the manager, and converts to TweenHandle.
#include <functional>

#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

class TweenManager;

class TweenBuilder {
public:
    // Wraps an existing tween; an expired handle makes every setter log a warning and do nothing.
    TweenBuilder(TweenManager* manager, TweenHandle handle) : manager(manager), handle(handle) {}

    // Named easing (the default is TweenManager::DEFAULT_EASE).
    TweenBuilder& SetEase(Ease ease);
    // Easing by a curve evaluated at normalised time in [0, 1]; replaces any named ease.
    TweenBuilder& SetEase(AnimationCurve curve);
    // Number of loops (-1 = infinite, 0 is treated as 1) and how each new loop starts.
    TweenBuilder& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Seconds to wait before the start value is read and playback begins.
    TweenBuilder& SetDelay(float seconds);
    // true: advance by unscaled time, ignoring the time scale (pause menus).
    TweenBuilder& SetUpdate(bool unscaledTime);
    // The end value is an offset from the start value; must be set before the tween starts or From().
    TweenBuilder& SetRelative(bool relative = true);
    // Key for TweenManager::Kill(target) and IsTweening(target); usually the object being animated.
    TweenBuilder& SetTarget(const void* key);
    // Liveness predicate, asked before every write: once it returns false the tween is killed silently,
    // without touching the setter or running any callback.
    TweenBuilder& SetAlive(std::function<bool()> alive);
    // Plays from the given value to the current one; reads the current value and writes the start now.
    TweenBuilder& From();
    // Runs after every value write.
    TweenBuilder& OnUpdate(std::function<void()> callback);
    // Runs once when the last loop finishes or the tween is completed.
    TweenBuilder& OnComplete(std::function<void()> callback);
    // Runs when the tween is killed or finishes (after OnComplete); not when killed silently.
    TweenBuilder& OnKill(std::function<void()> callback);

    // The tween this builder configures.
    TweenHandle Handle() const { return handle; }
    operator TweenHandle() const { return handle; }  // NOLINT: implicit so builders chain into handles

private:
    // Runs `change` on the tween's state; logs and skips it when the handle has expired.
    template <class Change>
    TweenBuilder& Edit(const char* what, Change&& change);

    TweenManager* manager;
    TweenHandle handle;
};

}  // namespace engine
