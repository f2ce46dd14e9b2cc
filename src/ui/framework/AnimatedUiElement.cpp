/*
 * Drives an element's scale and rotation with one sequence at a time (appear, disappear, toggle or
 * an endless attention loop) and a separate short tween for press feedback. Each new sequence
 * replaces the one stored in the element, and currentSequenceType remembers the kind started last.
 * ClickHandler turns pointer events into OnHold and OnRelease, which pause, restart or stop the
 * sequence so that it does not compete with the press tween over the scale. Appear and toggle
 * sequences hand over to the attention loop through PlayImportanceAnimation when the importance is
 * above NORMAL.
 */
#include "src/ui/framework/AnimatedUiElement.h"

#include <iterator>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {
namespace {

using engine::Vec3;

constexpr float HIGH_WAIT = 1.0f;  // seconds before each pulse
constexpr float HIGH_SCALE = 1.1f;
constexpr float HIGH_PULSE_HALF = 0.175f;
constexpr float SUPER_WAIT = 0.35f;  // seconds before and after the wiggle
constexpr float SUPER_TURN_DURATION = 0.14f;
// Each entry is an absolute angle, not a step; the closing 0 leaves the element upright when the
// loop starts over.
constexpr float SUPER_ANGLES[] = {5.0f, -5.0f, 5.0f, -5.0f, 0.0f};  // degrees: +5, -10, +10, -10, +5 in turn
constexpr float SUPER_SCALE = 1.075f;
constexpr float SUPER_SCALE_DURATION = 0.175f;
constexpr float SUPER_SCALE_UP_AT = 0.175f;    // seconds into the loop
constexpr float SUPER_SCALE_BACK_BEFORE_END = 0.35f;
constexpr const char* CLICK_SOUND = "click";

}  // namespace

// ---- click handler --------------------------------------------------------------------------------

AnimatedUiElement::ClickHandler::~ClickHandler() {
    // The handle is empty if the pointer component went first, and then there is nothing left to
    // unsubscribe from.
    if (engine::PointerEvents* pointer = events.Get()) {
        pointer->onPointerDown.Remove(downId);
        pointer->onPointerUp.Remove(upId);
    }
}

AnimatedUiElement* AnimatedUiElement::ClickHandler::GetOwner() {
    // Looked up again for as long as the handle is empty, so the handler does not depend on the
    // element being present when it awakes.
    if (!owner) owner = GetComponent<AnimatedUiElement>();
    return owner.Get();
}

void AnimatedUiElement::ClickHandler::Awake() {
    engine::PointerEvents* pointer = GetComponent<engine::PointerEvents>();
    if (!pointer) pointer = GetSceneObject().AddComponent<engine::PointerEvents>();
    events = pointer;
    // The callbacks capture a handle instead of `this`, so an event that arrives after the handler
    // is gone does nothing.
    const engine::Handle<ClickHandler> self(this);
    downId = pointer->onPointerDown.Add([self](const engine::PointerEventData&) {
        ClickHandler* handler = self.Get();
        if (!handler) return;
        // The sound plays even when the press itself is ignored (a locked button still clicks).
        if (AudioManager::instance)
            if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play(CLICK_SOUND);
        if (AnimatedUiElement* element = handler->GetOwner()) element->OnHold();
    });
    // Release has no interactable check, unlike OnHold: a button locked between press and release
    // still grows back to full size.
    upId = pointer->onPointerUp.Add([self](const engine::PointerEventData&) {
        if (ClickHandler* handler = self.Get())
            if (AnimatedUiElement* element = handler->GetOwner()) element->OnRelease();
    });
}

// ---- tweens on the element's own transform --------------------------------------------------------

namespace {

// Common settings for each tween here. The getters and setters hold raw pointers into the element,
// so the alive check must go with them to end the tween once the element is destroyed.
engine::TweenBuilder Configure(engine::TweenBuilder tween, const AnimatedUiElement& element) {
    const engine::Handle<AnimatedUiElement> alive(&element);
    return tween.SetUpdate(true).SetTarget(&element).SetAlive([alive] { return alive.IsValid(); });
}

engine::TweenBuilder ScaleTo(AnimatedUiElement& element, Vec3 end, float seconds) {
    engine::Transform* transform = &element.GetTransform();
    return Configure(element.GetWorld().Tweens().To([transform] { return transform->GetLocalScale(); },
                                                     [transform](Vec3 value) { transform->SetLocalScale(value); },
                                                     end, seconds),
                     element);
}

// Tweens one axis of the local scale (0 = x, 1 = y).
engine::TweenBuilder ScaleAxisTo(AnimatedUiElement& element, int axis, float end, float seconds) {
    engine::Transform* transform = &element.GetTransform();
    return Configure(element.GetWorld().Tweens().To([transform, axis] { return transform->GetLocalScale()[axis]; },
                                                     [transform, axis](float value) {
                                                         // Only one component changes and the rest is read
                                                         // fresh, so the x and y tweens of Appear can overlap
                                                         // without undoing each other.
                                                         Vec3 scale = transform->GetLocalScale();
                                                         scale[axis] = value;
                                                         transform->SetLocalScale(scale);
                                                     },
                                                     end, seconds),
                     element);
}

engine::SequenceBuilder NewSequence(AnimatedUiElement& element) {
    const engine::Handle<AnimatedUiElement> alive(&element);
    engine::SequenceBuilder sequence = element.GetWorld().Tweens().Sequence();
    sequence.SetUpdate(true).SetTarget(&element).SetAlive([alive] { return alive.IsValid(); });
    return sequence;
}

}  // namespace

// ---- lifecycle --------------------------------------------------------------------------------------

void AnimatedUiElement::OnEnable() {
    StopBoth();
    if (!clickable) return;
    // Runs once per element. A handler already on the object is kept, since a second one would
    // play the click and the press twice.
    if (!clickHandlerAttached) {
        clickHandlerAttached = true;
        if (!GetComponent<ClickHandler>()) GetSceneObject().AddComponent<ClickHandler>();
        // Recorded on the first enable only; later enables return to this size.
        initialScale = GetTransform().GetLocalScale();
    } else if (GetComponent<engine::PointerEvents>()) {
        // Disabled halfway through a press: start again from the recorded size.
        GetTransform().SetLocalScale(initialScale);
    }
}

void AnimatedUiElement::OnDisable() {
    StopBoth();
}

void AnimatedUiElement::StopSequence() {
    GetWorld().Tweens().Kill(sequence);
    sequence = {};
}

void AnimatedUiElement::StopHold() {
    GetWorld().Tweens().Kill(holdTweener);
    holdTweener = {};
}

void AnimatedUiElement::StopBoth() {
    StopSequence();
    StopHold();
}

void AnimatedUiElement::ResetTransform() {
    // Goes to scale 1, not to initialScale. attentionAngle is cleared along with the rotation
    // because the wiggle tween starts from that field, not from the transform.
    GetTransform().SetLocalScale(Vec3(1.0f));
    GetTransform().SetLocalRotation(engine::QUAT_IDENTITY);
    attentionAngle = 0.0f;
}

// ---- screen animations ------------------------------------------------------------------------------

void AnimatedUiElement::Appear(bool force) {
    if (!doAppear && !force) return;
    StopBoth();
    // Starts flat in x and y but with z at 1, since only those two axes are tweened back up.
    GetTransform().SetLocalScale(Vec3(0.0f, 0.0f, 1.0f));
    GetTransform().SetLocalRotation(engine::QUAT_IDENTITY);
    engine::TweenBuilder y = ScaleAxisTo(*this, 1, 1.0f, APPEAR_Y_DURATION);
    engine::TweenBuilder x = ScaleAxisTo(*this, 0, 1.0f, APPEAR_X_DURATION);
    Ui::SetElasticEase(y);
    Ui::SetElasticEase(x);
    engine::SequenceBuilder appear = NewSequence(*this);
    // Both axes start together, but y settles at 0.6 s and x at 0.66 s, which gives the pop its
    // uneven stretch.
    appear.Append(y).Join(x);
    if (importance != Importance::NORMAL) {
        const engine::Handle<AnimatedUiElement> self(this);
        // Fires at 0.33 s, before the 0.66 s pop has ended: PlayImportanceAnimation kills this
        // very sequence, snaps the scale to 1 and starts the loop, so the rest of the elastic tail
        // is not seen.
        appear.InsertCallback(APPEAR_ATTENTION_DELAY, [self] {
            if (AnimatedUiElement* element = self.Get()) element->PlayImportanceAnimation();
        });
    }
    sequence = appear;
    currentSequenceType = SequenceType::APPEAR;
}

void AnimatedUiElement::Disappear(bool force) {
    if (!doAppear && !force) return;
    StopBoth();
    engine::SequenceBuilder disappear = NewSequence(*this);
    // Shrinks z as well, which Appear and SetInvisible put back to 1. The object itself stays
    // active at scale 0.
    disappear.Append(ScaleTo(*this, Vec3(0.0f), DISAPPEAR_DURATION).SetEase(engine::Ease::InBack));
    sequence = disappear;
    currentSequenceType = SequenceType::DISAPPEAR;
}

void AnimatedUiElement::SetInvisible(bool force) {
    if (!doAppear && !force) return;
    StopBoth();
    // The same scale Appear starts from, so a hidden element can pop in later without a jump.
    GetTransform().SetLocalScale(Vec3(0.0f, 0.0f, 1.0f));
}

void AnimatedUiElement::OnToggle() {
    StopSequence();
    // Built first but appended after the squash: 0.075 s down to 0.9, then 0.4 s of elastic
    // recovery, 0.475 s in all.
    engine::TweenBuilder recover = ScaleTo(*this, Vec3(1.0f), TOGGLE_RECOVER_DURATION);
    Ui::SetElasticEase(recover);
    engine::SequenceBuilder toggle = NewSequence(*this);
    toggle.Append(ScaleTo(*this, Vec3(TOGGLE_SQUASH_SCALE), TOGGLE_SQUASH_DURATION).SetEase(engine::Ease::OutQuad))
        .Append(recover);
    const engine::Handle<AnimatedUiElement> self(this);
    // The toggle replaced any attention loop, so it has to be started again here.
    toggle.OnComplete([self] {
        if (AnimatedUiElement* element = self.Get(); element && element->importance != Importance::NORMAL)
            element->PlayImportanceAnimation();
    });
    sequence = toggle;
    currentSequenceType = SequenceType::TOGGLE;
}

void AnimatedUiElement::KillAnimation() {
    StopBoth();
    ResetTransform();
}

// ---- attention ----------------------------------------------------------------------------------------

void AnimatedUiElement::SetImportance(Importance value) {
    // The same value is ignored only while a sequence is running; after a stop, setting it again
    // restarts the loop.
    if (value == importance && GetWorld().Tweens().IsActive(sequence)) return;
    importance = value;
    PlayImportanceAnimation();
}

void AnimatedUiElement::PlayImportanceAnimation() {
    StopSequence();
    // An inactive element has its sequence stopped but keeps its current pose, and no loop is
    // started.
    if (!IsActiveAndEnabled() || !Ui::IsActive(GetSceneObject())) return;
    ResetTransform();
    StartAttentionLoop();
}

void AnimatedUiElement::StartAttentionLoop() {
    // Returns without touching currentSequenceType, so after a change to NORMAL the type can still
    // read HIGH or SUPER with no loop running.
    if (importance == Importance::NORMAL) return;
    engine::SequenceBuilder loop = NewSequence(*this);
    if (importance == Importance::HIGH) {
        loop.AppendInterval(HIGH_WAIT)
            .Append(ScaleTo(*this, Vec3(HIGH_SCALE), HIGH_PULSE_HALF).SetEase(engine::Ease::InOutQuad))
            .Append(ScaleTo(*this, Vec3(1.0f), HIGH_PULSE_HALF).SetEase(engine::Ease::InOutQuad));
        currentSequenceType = SequenceType::HIGH;
    } else {
        engine::Transform* transform = &GetTransform();
        // The wiggle tweens this plain number rather than reading the rotation back, where -5 and
        // 355 degrees are the same pose.
        float* angle = &attentionAngle;
        loop.AppendInterval(SUPER_WAIT);
        for (float target : SUPER_ANGLES)
            loop.Append(Configure(GetWorld().Tweens().To([angle] { return *angle; },
                                                         [angle, transform](float value) {
                                                             *angle = value;
                                                             transform->SetLocalEulerAngles(Vec3(0.0f, 0.0f, value));
                                                         },
                                                         target, SUPER_TURN_DURATION),
                                  *this)
                            .SetEase(engine::Ease::OutQuad));
        loop.AppendInterval(SUPER_WAIT);
        // 0.35 * 2 + 0.14 * 5 = 1.4 s. The wiggle itself runs from 0.35 s to 1.05 s.
        const float loopLength = SUPER_WAIT * 2.0f + SUPER_TURN_DURATION * static_cast<float>(std::size(SUPER_ANGLES));
        // Inserted at an absolute time, so it overlaps the opening wait: the element grows from
        // 0.175 s to 0.35 s and is at full size when the wiggle begins.
        loop.Insert(SUPER_SCALE_UP_AT,
                    ScaleTo(*this, Vec3(SUPER_SCALE), SUPER_SCALE_DURATION).SetEase(engine::Ease::OutQuad));
        // Starts at 1.4 - 0.35 = 1.05 s, just as the last turn ends, and is done at 1.225 s,
        // inside the closing wait.
        loop.Insert(loopLength - SUPER_SCALE_BACK_BEFORE_END,
                    ScaleTo(*this, Vec3(1.0f), SUPER_SCALE_DURATION).SetEase(engine::Ease::OutQuad));
        currentSequenceType = SequenceType::SUPER;
    }
    loop.SetLoops(-1);
    sequence = loop;
}

// ---- press feedback -------------------------------------------------------------------------------------

void AnimatedUiElement::OnHold() {
    if (!engine::CanvasGroup::IsInteractableAt(GetSceneObject())) return;
    // An attention loop is only paused, so that OnRelease still finds it active and knows to
    // restart it; other sequences are killed because they would go on writing the scale during the
    // press.
    if (IsAttention())
        GetWorld().Tweens().Pause(sequence);
    else
        StopSequence();
    HoldTo(HOLD_SCALE);
}

void AnimatedUiElement::OnRelease() {
    // The type alone is not proof of a running loop, as it outlives the sequence; the IsActive
    // check keeps a release from reviving a loop that was stopped.
    if (IsAttention()) {
        // From the beginning of the loop, not from where the press paused it.
        if (GetWorld().Tweens().IsActive(sequence)) {
            StopSequence();
            // Only the rotation is reset. ResetTransform would also snap the scale to 1 and spoil
            // the ease back from 0.9.
            GetTransform().SetLocalRotation(engine::QUAT_IDENTITY);
            attentionAngle = 0.0f;
            StartAttentionLoop();
        }
    } else {
        StopSequence();
    }
    // Takes 0.1 s, which ends before a restarted loop first touches the scale (0.175 s for SUPER,
    // 1 s for HIGH).
    HoldTo(1.0f);
}

void AnimatedUiElement::HoldTo(float scale) {
    // A quick release replaces the press tween halfway and eases on from whatever scale it had
    // reached.
    StopHold();
    holdTweener = ScaleTo(*this, Vec3(scale), HOLD_DURATION).SetEase(engine::Ease::OutQuad);
}

}  // namespace blockfall
