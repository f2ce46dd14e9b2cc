/*
 * Drives a gem counter: new balances arrive through events, and the label follows at once for a
 * change of one gem or by a counting tween for larger ones. The latest balance is in count, the
 * number the label is heading for in countAfterAnimation and the number displayed now in
 * shownCount. OnNewBalance only records a change and Update acts on it; a large increase first
 * waits until a flying gem is absorbed or a time limit passes. Sound, icon pop and vibration are
 * each paced by a time stamp of their own.
 */
#include "src/ui/hud/GemGroup.h"

#include <cstdlib>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/ui/hud/UiLookup.h"
#include "src/core/Singleton.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/services/platform/VibrationManager.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {
namespace {

int CurrentBalance() { return GemManager::instance ? GemManager::instance->GetGemCount() : 0; }

bool IsBonusLevel() { return LevelManager::instance && LevelManager::instance->IsBonusLevel(); }

}  // namespace

GemGroup::~GemGroup() { Singleton::ClearInstance(this); }

void GemGroup::Awake() { Singleton::SetInstance(this); }

float GemGroup::Now() const { return static_cast<float>(GetWorld().GetTime().realtimeSinceStartup); }

// Runs again at every level start through the listener that SubscribeOnce adds, so each step has
// to bear repeating.
void GemGroup::Init() {
    Singleton::SetInstance(this);
    // The resting scales are read only while no label is held. On a later run a pop could be under
    // way, and its passing scale would be kept as the resting one.
    if (!text.IsValid()) {
        if (engine::SceneObject* child = UiLookup::FindObject(GetSceneObject(), "Text")) {
            text = child->GetComponent<engine::Text>();
            initialTextScale = child->GetTransform().GetLocalScale();
        }
        if (engine::SceneObject* child = UiLookup::FindObject(GetSceneObject(), "Icon")) {
            icon = child;
            initialIconScale = child->GetTransform().GetLocalScale();
        }
    }
    SubscribeOnce();

    engine::TweenManager& tweens = GetWorld().Tweens();
    // Killed before the scales and the count are reset, since a running tween would go on writing
    // over them.
    tweens.Kill(countTweener);
    tweens.Kill(countScaleTweener);
    tweens.Kill(gemScaleTweener);
    if (engine::Text* label = text.Get()) label->GetTransform().SetLocalScale(initialTextScale);
    if (engine::SceneObject* iconObject = icon.Get()) iconObject->GetTransform().SetLocalScale(initialIconScale);
    // A level starts with the true balance on the label and no counting. Once countAfterAnimation
    // is set below, all three numbers agree and nothing is pending.
    count = CurrentBalance();
    SetShownCount(count);
    countChanged = countIncreased = largeCountChange = false;
    waitingForParticles = false;
    currentGemPitch = 1.0f;
    countAfterAnimation = count;
}

void GemGroup::SubscribeOnce() {
    // The flag keeps repeated Init calls from adding the listeners twice, which would handle each
    // event twice. It stays unset without an EventManager, so a later Init tries again.
    if (listenersInitialized || !EventManager::instance) return;
    listenersInitialized = true;
    EventManager& events = *EventManager::instance;
    events.AddListener<Events::Core::Init>(this, std::function<void()>([this] { Init(); }));
    events.AddListener<Events::Progression::AddGems>(this, [this](const Events::Progression::AddGems& added) {
        // A single swallowed gem sounds here; larger grants sound through their flying gems.
        if (added.count == 1) {
            PlayGemSound();
            PopIcon();
        }
    });
    events.AddListener<Events::Progression::GemCountChanged>(
        this, [this](const Events::Progression::GemCountChanged& changed) { OnNewBalance(changed.gemCount); });
    events.AddListener<Events::UI::GemParticleAbsorbed>(this, std::function<void()>([this] { OnGemParticleAbsorbed(); }));
}

void GemGroup::Show() {
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>())
        Ui::Show(*group);
    else
        GetSceneObject().SetActive(true);
    // A changed balance is only recorded here; the label moves when Update next runs.
    OnNewBalance(CurrentBalance());
}

void GemGroup::Hide() {
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>())
        Ui::MakeInvisible(*group);
    else
        GetSceneObject().SetActive(false);
}

bool GemGroup::IsShowing() const { return Ui::IsActive(GetSceneObject()); }

bool GemGroup::IsCounting() const { return GetWorld().Tweens().IsActive(countTweener); }

void GemGroup::ForceFinishAnimations() {
    waitingForParticles = false;
    // A running count is completed. Otherwise a recorded change, or a count still waiting for
    // gems, is applied directly: showing 10 with a target of 15, the label jumps to 15.
    if (IsCounting())
        GetWorld().Tweens().Complete(countTweener);
    else if (countChanged || shownCount != countAfterAnimation) {
        // Cleared so that the next Update does not treat the same change as new.
        countChanged = false;
        SetShownCount(count);
        countAfterAnimation = count;
    }
}

float GemGroup::GetLastGemSoundPitch() const {
    const engine::AudioSource* source = lastGemSound.Current();
    // Zero stands for no current source, not for a real pitch.
    return source ? source->GetPitch() : 0.0f;
}

void GemGroup::OnNewBalance(int balance) {
    // Showing again at the same balance must not cut short a count that is still coming.
    if (balance == count) return;
    countIncreased = balance > count;
    // Measured against the last recorded balance, not the label: 10 to 11 is small, while 10 to 15
    // or 10 to 8 is large.
    largeCountChange = std::abs(balance - count) > 1;
    count = balance;
    countChanged = true;
}

void GemGroup::Update() {
    // Ends the wait if no gem is absorbed in time, so the label cannot stay behind the balance.
    if (waitingForParticles && Now() - particleWaitStartTime > MAX_PARTICLE_WAIT) {
        waitingForParticles = false;
        StartCountAnimation();
    }
    if (!countChanged) return;
    countChanged = false;
    if (largeCountChange) {
        // A further large increase during a wait only moves this target and leaves the start time
        // alone, so it does not prolong the wait. Going from 10 to 15 and then to 20 gives one
        // count from 10 to 20.
        countAfterAnimation = count;
        if (!countIncreased) {
            // A decrease has no flying gems to wait for, so it counts down at once and drops any
            // wait in progress.
            waitingForParticles = false;
            StartCountAnimation();
        } else if (!waitingForParticles) {
            waitingForParticles = true;
            particleWaitStartTime = Now();
        }
    } else {
        // A count still running would overwrite the number set below at its next step.
        StopCountAnimation();
        countAfterAnimation = count;
        SetShownCount(count);
    }
    // Completed, not killed, so that a pop in progress ends at the resting scale.
    GetWorld().Tweens().Complete(countScaleTweener);
    if (!largeCountChange && countIncreased)
        if (engine::Text* label = text.Get()) {
            label->GetTransform().SetLocalScale(ADD_GEM_TEXT_SCALE);
            countScaleTweener = UiTweens::ScaleTo(label->GetSceneObject(), initialTextScale, TEXT_POP_DURATION);
        }
}

void GemGroup::StartCountAnimation() {
    // Two counts at once would both write to the label.
    StopCountAnimation();
    const bool increase = countAfterAnimation > shownCount;
    // Starts from the number on display: a count stopped at 12 and given the target 20 runs from
    // 12 to 20. The lambdas hold a raw this, so the tween is tied to the group's life through a
    // handle.
    countTweener = GetWorld()
                       .Tweens()
                       .To([this] { return shownCount; }, [this](int value) { SetShownCount(value); },
                           countAfterAnimation, increase ? COUNT_UP_DURATION : COUNT_DOWN_DURATION)
                       .SetEase(engine::Ease::OutQuad)
                       .SetUpdate(true)
                       .SetTarget(this)
                       .SetAlive([self = engine::Handle<GemGroup>(this)] { return self.IsValid(); });
}

void GemGroup::StopCountAnimation() { GetWorld().Tweens().Kill(countTweener); }

void GemGroup::SetShownCount(int value) {
    // Kept up to date even without a label, because the tween and the comparisons read it.
    shownCount = value;
    if (engine::Text* label = text.Get()) label->text = std::to_string(value);
}

void GemGroup::OnGemParticleAbsorbed() {
    PlayGemSound();
    PopIcon();
    // The first gem to arrive starts the whole count; those that follow only sound, pop and
    // vibrate.
    if (waitingForParticles) {
        waitingForParticles = false;
        StartCountAnimation();
    }
    const float now = Now();
    // A skipped vibration leaves the time stamp alone, so a steady stream of gems still vibrates
    // at intervals.
    if (now - lastGemParticleVibrateTime >= GEM_PARTICLE_VIBRATE_MIN_INTERVAL) {
        lastGemParticleVibrateTime = now;
        if (VibrationManager::instance) VibrationManager::instance->Selection();
    }
}

void GemGroup::PlayGemSound() {
    const float now = Now();
    // Bonus levels keep climbing for the whole level: their gems come in one long run.
    if (now - lastGemPitchTime > GEM_PITCH_TIMEOUT && !IsBonusLevel()) currentGemPitch = 1.0f;
    // A gem too soon after the last sound is silent, and as the return comes before the step
    // below, it does not raise the pitch either.
    if (now - lastGemSoundTime <= GEM_SOUND_MIN_INTERVAL) return;
    lastGemSoundTime = now;
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) {
            lastGemSound = sfx->Play("gem-pickup");
            lastGemSound.SetPitch(currentGemPitch);
        }
    // Raised after playing, so the first sound following a reset has pitch 1.0 and the second 1.0
    // plus one step.
    currentGemPitch += GEM_PITCH_STEP;
    lastGemPitchTime = now;
}

void GemGroup::PopIcon() {
    engine::SceneObject* iconObject = icon.Get();
    const float now = Now();
    if (!iconObject || now - lastScaleTime < GEM_SCALE_MIN_INTERVAL) return;
    lastScaleTime = now;
    // Brings an unfinished pop to its end before the next one sets the scale anew.
    GetWorld().Tweens().Complete(gemScaleTweener);
    iconObject->GetTransform().SetLocalScale(GEM_ABSORB_SCALE);
    gemScaleTweener = UiTweens::ScaleTo(*iconObject, initialIconScale, ICON_POP_DURATION);
}

}  // namespace blockfall
