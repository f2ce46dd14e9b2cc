#pragma once
// The gem counter of the HUD ("Gems" under "Inventory"): shows the gem balance, counts up to a
// large grant once its flying gems start arriving, and pops its icon and rises the pickup pitch
// as gems land. Every timer runs on real time.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenHandle.h"
#include "src/services/platform/PlayingSoundEffect.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace blockfall {

class GemGroup : public UiElement {
public:
    static constexpr engine::Vec3 ADD_GEM_TEXT_SCALE{1.2f, 1.2f, 1.0f};  // text pop on a one-gem change
    static constexpr engine::Vec3 GEM_ABSORB_SCALE{1.2f, 1.2f, 1.0f};    // icon pop when a gem lands
    static constexpr float MAX_PARTICLE_WAIT = 2.0f;                      // seconds before counting anyway
    static constexpr float GEM_PITCH_STEP = 0.02f;
    static constexpr float GEM_PITCH_TIMEOUT = 0.5f;                      // seconds of quiet resetting the pitch
    static constexpr float GEM_SOUND_MIN_INTERVAL = 0.03f;                // seconds
    static constexpr float GEM_SCALE_MIN_INTERVAL = 0.03f;                // seconds
    static constexpr float GEM_PARTICLE_VIBRATE_MIN_INTERVAL = 0.05f;     // seconds
    static constexpr float COUNT_UP_DURATION = 0.75f;                     // seconds
    static constexpr float COUNT_DOWN_DURATION = 0.4f;                    // seconds
    static constexpr float TEXT_POP_DURATION = 0.2f;                      // seconds
    static constexpr float ICON_POP_DURATION = 0.05f;                     // seconds

    static inline GemGroup* instance = nullptr;

    ~GemGroup() override;

    // Resets to the current balance; the UI manager calls it at every level start.
    void Init();
    // Makes the counter visible and catches up with the current balance.
    void Show();
    void Hide();
    bool IsShowing() const;
    // Ends a running count animation at its final value at once.
    void ForceFinishAnimations();

    // The balance the counter is heading for, and the number on screen now.
    int GetCount() const { return count; }
    int GetShownCount() const { return shownCount; }
    bool IsWaitingForParticles() const { return waitingForParticles; }
    bool IsCounting() const;
    // Pitch the next gem sound plays at.
    float GetCurrentGemPitch() const { return currentGemPitch; }
    // Pitch of the last gem sound's audio source while it still plays that sound, else 0.
    float GetLastGemSoundPitch() const;

protected:
    void Awake() override;
    void Update() override;

private:
    void SubscribeOnce();
    void OnNewBalance(int balance);
    void OnGemParticleAbsorbed();
    void StartCountAnimation();
    void StopCountAnimation();
    void SetShownCount(int value);
    void PlayGemSound();
    void PopIcon();
    float Now() const;

    bool listenersInitialized = false;
    engine::Handle<engine::Text> text;
    engine::Handle<engine::SceneObject> icon;
    engine::Vec3 initialTextScale{1.0f};
    engine::Vec3 initialIconScale{1.0f};
    engine::TweenHandle countScaleTweener;
    engine::TweenHandle gemScaleTweener;
    engine::TweenHandle countTweener;
    int count = 0;
    int shownCount = 0;
    bool countChanged = false;
    bool countIncreased = false;
    bool largeCountChange = false;
    bool waitingForParticles = false;
    float particleWaitStartTime = 0.0f;
    int countAfterAnimation = 0;
    float currentGemPitch = 1.0f;
    float lastGemPitchTime = -1000.0f;
    float lastGemSoundTime = -1000.0f;
    float lastGemParticleVibrateTime = -1000.0f;
    float lastScaleTime = -1000.0f;
    PlayingSoundEffect lastGemSound;
};

}  // namespace blockfall
