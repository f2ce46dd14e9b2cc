#pragma once
// The reusable animated behaviour of buttons and badges: the elastic pop when a screen appears,
// the shrink when it goes, the squash of a toggle, press feedback, and an idle attention animation
// whose strength is its importance. Every tween runs on unscaled time.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"
#include "engine/ui/PointerEvents.h"

namespace blockfall {

class AnimatedUiElement : public engine::Component {
public:
    enum class Importance { NORMAL = 0, HIGH = 1, SUPER = 2 };
    enum class SequenceType { APPEAR = 0, DISAPPEAR = 1, TOGGLE = 2, HIGH = 3, SUPER = 4 };

    // Attached to clickable elements: a pointer-down plays "click" and presses the owner, a
    // pointer-up releases it.
    class ClickHandler : public engine::Component {
    public:
        ~ClickHandler() override;
        AnimatedUiElement* GetOwner();  // the animated element on the same object, found on first use

    protected:
        void Awake() override;

    private:
        engine::Handle<AnimatedUiElement> owner;
        engine::Handle<engine::PointerEvents> events;
        int downId = 0;
        int upId = 0;
    };

    static constexpr float APPEAR_Y_DURATION = 0.6f;  // seconds
    static constexpr float APPEAR_X_DURATION = 0.66f;
    static constexpr float APPEAR_ATTENTION_DELAY = 0.33f;  // into the appear sequence
    static constexpr float DISAPPEAR_DURATION = 0.16f;
    static constexpr float TOGGLE_SQUASH_SCALE = 0.9f;
    static constexpr float TOGGLE_SQUASH_DURATION = 0.075f;
    static constexpr float TOGGLE_RECOVER_DURATION = 0.4f;
    static constexpr float HOLD_SCALE = 0.9f;
    static constexpr float HOLD_DURATION = 0.1f;

    // `clickable` is needed before the first OnEnable, so it is a constructor argument too.
    explicit AnimatedUiElement(bool clickable = false, Importance importance = Importance::NORMAL)
        : importance(importance), clickable(clickable) {}

    Importance importance = Importance::NORMAL;
    bool clickable = false;
    bool doAppear = true;  // takes part in screen appear and disappear animations

    void Appear(bool force = false);
    void Disappear(bool force = false);
    void SetInvisible(bool force = false);
    void SetImportance(Importance value);
    void OnToggle();
    void KillAnimation();
    void OnHold();
    void OnRelease();
    void PlayImportanceAnimation();
    void ResetTransform();

    SequenceType GetCurrentSequenceType() const { return currentSequenceType; }
    engine::SequenceHandle GetSequence() const { return sequence; }
    engine::TweenHandle GetHoldTweener() const { return holdTweener; }
    engine::Vec3 GetInitialScale() const { return initialScale; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void StopSequence();
    void StopHold();
    void StopBoth();
    // Builds and plays the attention loop for the current importance, from the current pose.
    void StartAttentionLoop();
    void HoldTo(float scale);
    bool IsAttention() const {
        return currentSequenceType == SequenceType::HIGH || currentSequenceType == SequenceType::SUPER;
    }

    engine::SequenceHandle sequence;
    engine::TweenHandle holdTweener;
    engine::Vec3 initialScale{1.0f};
    SequenceType currentSequenceType = SequenceType::APPEAR;
    bool clickHandlerAttached = false;
    float attentionAngle = 0.0f;  // degrees about z while the SUPER wiggle runs
};

}  // namespace blockfall
