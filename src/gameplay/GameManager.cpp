/*
 * Runs one level as a small state machine: swallowed blocks are counted as they are reported, and
 * the per-frame update turns the counts into progress and a verdict. The verdict goes out as a Win
 * or Fail event, and the handlers registered in Start change the state when that event arrives.
 * Init has to precede play, because it clears the counts and timers of the last run; the level's
 * totals are set separately and survive it. A fail and a revive share one time-scale tween, so
 * whichever comes next kills the running one first.
 */
#include "src/gameplay/GameManager.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/HoleController.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/services/platform/VibrationManager.h"
#include "src/ui/hud/InventoryEffectsManager.h"

namespace blockfall {
namespace {

void PlaySound(std::string_view id) {
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play(id);
}

// Runs the pattern only where a vibration manager exists, so callers need no null check of their
// own.
template <class F>
void Haptic(F&& pattern) {
    if (VibrationManager::instance) pattern(*VibrationManager::instance);
}

}  // namespace

GameManager::~GameManager() { Singleton::ClearInstance(this); }

void GameManager::Awake() {
    Singleton::SetInstance(this);
    if (MessageManager::instance) MessageManager::instance->Listen("IsPlaying", [this] { return state == State::PLAYING; });
}

// Every state change in the code below hangs on these listeners: without an event manager nothing
// is registered and the level stays in READY_TO_PLAY.
void GameManager::Start() {
    EventManager* events = EventManager::instance;
    if (!events) return;
    events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    events->AddListener<Events::Progression::Start>(this, [this] { state = State::PLAYING; });
    events->AddListener<Events::Progression::Win>(this, [this] { OnWin(); });
    events->AddListener<Events::Progression::Fail>(this, [this] { OnFailed(); });
    events->AddListener<Events::Progression::Revive>(this, [this] { OnRevive(); });
    events->AddListener<Events::Progression::SkipLevel>(this, [this] { OnSkipLevel(); });
}

void GameManager::OnInit() {
    // A skip still waiting for its next frame is dropped here; otherwise its win would land on the
    // new level.
    StopAllRoutines();
    state = State::READY_TO_PLAY;
    GetWorld().GetTime().timeScale = 1.0f;
    GetWorld().Tweens().Kill(timeTweener);
    failEventTimer = 0.0f;
    failEventOrdered = false;
    bestProgress = 0.0f;
    destroyedFirstCubeNum = 0;
    collectedGemNum = 0;
    collectedGemNumBuffer = 0;
    keyCollected = false;
    isBonusLevel = LevelManager::instance && LevelManager::instance->IsBonusLevel();
    engine::SceneObject* holeObject = GetWorld().Find(HoleController::NAME);
    hole = holeObject ? holeObject->GetComponent<HoleController>() : nullptr;
    blockSoundPitch = 1.0f;
    // Both times lie far in the past so that the first block of a level passes the interval tests
    // and is heard and felt at once.
    lastPitchRaiseTime = -1000.0f;
    lastBlockHapticTime = -1000.0f;
}

// The totals decide the win, so they must be in place before the state turns to PLAYING: with all
// of them at zero and no key, the first playing frame would already count as won.
void GameManager::SetLevelConditions(int totalFirstCubes, int totalGems, bool withKey) {
    totalFirstCubeNum = totalFirstCubes;
    totalGemNum = totalGems;
    hasKey = withKey;
}

void GameManager::CubeDestroyed(CubeController& cube) {
    EventManager* events = EventManager::instance;
    // The counts go on whatever the state (a revive plays on with them), but no points are earned
    // once the level has its verdict: a block that lands during a fail's slow motion would
    // otherwise start the next run above 0. (A skip may grant the key before the first touch.)
    const bool scores = state != State::WON && state != State::FAILED;
    // Points appear at the hole, or at the block itself when no hole was found at Init or it has
    // since gone.
    const engine::Vec3 at = hole.Get() ? hole.Get()->GetTransform().GetPosition() : cube.GetTransform().GetPosition();
    auto addScore = [events, scores, at](int points) {
        if (!events || !scores) return;
        events->Call(Events::Progression::AddScore(points));
        events->Call(Events::UI::PointsAtHole(at, points));
    };
    switch (cube.GetCubeType()) {
        case CubeType::BLOCK:
            ++destroyedFirstCubeNum;
            UpdateBlockSoundPitch();
            addScore(1);
            break;
        case CubeType::LETHAL:
            // A red block only orders the fail; Update carries it out after the delay. A second
            // one restarts the delay, since the timer goes back to zero.
            failEventOrdered = true;
            failEventTimer = 0.0f;
            break;
        case CubeType::GEM:
            Haptic([](VibrationManager& v) { v.Selection(); });
            ++collectedGemNum;
            // Two counts of the same gem: the first serves progress and the win, the second holds
            // what has not yet been reported to analytics.
            ++collectedGemNumBuffer;
            if (events) events->Call(Events::Progression::AddGems(1));
            addScore(2);
            break;
        case CubeType::KEY:
            Haptic([](VibrationManager& v) { v.Medium(); });
            keyCollected = true;
            if (events) {
                events->Call<Events::ChestRoom::AddKey>();
            }
            // The key flies from where it fell in to its slot in the key counter.
            if (InventoryEffectsManager::instance)
                InventoryEffectsManager::instance->AddKey(cube.GetTransform().GetPosition());
            addScore(5);
            break;
    }
    if (HoleController* holeNow = hole.Get()) holeNow->OnCubeDestroyed(cube);
}

void GameManager::UpdateBlockSoundPitch() {
    // A pop at a rising pitch for blocks swallowed in quick succession, with a light tick in the
    // hand; a heap falling in at once pops at most once every GEM_SOUND_MIN_INTERVAL.
    const float now = GameTime::TimeSinceStart();
    // Three blocks 0.1 s apart sound at 1.015, 1.03 and 1.045. After a gap of more than 0.5 s the
    // pitch drops to 1 and the next pop is 1.015 again, except on a bonus level, where it keeps
    // climbing. Blocks that come too soon for a pop leave the time alone, so they do not prolong
    // the run.
    if (!isBonusLevel && now - lastPitchRaiseTime > GEM_PITCH_TIMEOUT) blockSoundPitch = 1.0f;
    if (now - lastPitchRaiseTime > GEM_SOUND_MIN_INTERVAL) {
        blockSoundPitch += GEM_PITCH_STEP;
        lastPitchRaiseTime = now;
        if (AudioManager::instance)
            if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play(BLOCK_SOUND).SetPitch(blockSoundPitch);
    }
    if (now - lastBlockHapticTime > BLOCK_HAPTIC_MIN_INTERVAL) {
        lastBlockHapticTime = now;
        Haptic([](VibrationManager& v) { v.Light(); });
    }
}

// Blocks, gems and the key weigh the same: with 10 blocks, 2 gems and a key, 6 blocks and 1 gem
// give 7 / 13, about 0.54. The result never falls within a level, because only a higher ratio
// replaces the best one.
float GameManager::CalculateProgress() {
    int total = totalFirstCubeNum + totalGemNum;
    int done = destroyedFirstCubeNum + collectedGemNum;
    if (hasKey) {
        ++total;
        if (keyCollected) ++done;
    }
    const float ratio = static_cast<float>(done) / static_cast<float>(total);
    // A level with nothing to collect divides 0 by 0; the NaN is skipped and the old best stands.
    if (!std::isnan(ratio) && ratio > bestProgress) bestProgress = ratio;
    return bestProgress;
}

void GameManager::Update() {
    if (state == State::PLAYING) {
        // Unscaled time keeps the delay at its real length whatever the time scale, for instance
        // while a revive is still easing back to full speed.
        if (failEventOrdered) failEventTimer += GameTime::UnscaledDeltaTime();
        progress = CalculateProgress();
        EventManager* events = EventManager::instance;
        if (events) events->Call(Events::Progression::LevelProgressChanged(progress));
        // The win is tested before the fail, so a last block that falls in during the 0.2 s after
        // a red one still wins the level and cancels the ordered fail.
        const bool won = destroyedFirstCubeNum >= totalFirstCubeNum && (!hasKey || keyCollected) &&
                         collectedGemNum >= totalGemNum;
        if (won) {
            failEventOrdered = false;
            failEventTimer = 0.0f;
            if (events) events->Call(Events::Progression::Win(0, false, 0));
        } else if (failEventOrdered && (failEventTimer > FAIL_EVENT_DELAY || ChallengeSource::IsChallengeActive())) {
            // Progress is sent as a whole percentage, cut off rather than rounded: 0.538 becomes
            // 53. An active challenge fails at once, without the delay. The state leaving PLAYING
            // is what keeps the event from being sent again next frame.
            if (events) events->Call(Events::Progression::Fail(static_cast<int>(progress * 100.0f), true));
        }
    }
    if (GetWorld().GetInput().GetKeyDown(engine::BACK_KEY)) {
        // The screens take the back key first once they exist; with none taking it the app goes to the background.
        const bool handled = MessageManager::instance &&
                             MessageManager::instance->AskBoolIfAnswered("HandleBackButtonPress", false);
        if (!handled) backgroundRequested = true;
    }
}

// Leaves the buffer as it is; Init and a revive empty it, so gems reported at a fail are not
// reported again by a later win.
void GameManager::ReportBufferedGems() {
    if (collectedGemNumBuffer > 0)
        Analytics::OnEarnGems(collectedGemNumBuffer,
                              isBonusLevel ? Analytics::GemSource::BONUS : Analytics::GemSource::LEVEL_REWARD);
}

void GameManager::OnWin() {
    GetWorld().Tweens().Kill(timeTweener);
    ReportBufferedGems();
    // Both values are pinned to 1 because a skipped level wins with its counts incomplete, and a
    // later calculation must not fall below the full bar.
    progress = bestProgress = 1.0f;
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::LevelProgressChanged(1.0f));
    state = State::WON;
    PlaySound("win");
    PlaySound("confetti-burst");
    Haptic([](VibrationManager& v) { v.Win(); });
}

void GameManager::OnFailed() {
    GetWorld().Tweens().Kill(timeTweener);
    ReportBufferedGems();
    // The state is set before the tween starts, since the tween's per-step check ends the slow
    // motion in any state but WON or FAILED.
    state = State::FAILED;
    // Checked on every step: leaving the fail state any other way ends the slow motion at once.
    TweenTimeScale(FAIL_TIME_SCALE, FAIL_SLOW_DOWN_DURATION, true);
    // A red block in the hole is the hardest moment of a level: the strongest single pulse.
    Haptic([](VibrationManager& v) { v.Heavy(); });
}

void GameManager::OnRevive() {
    GetWorld().Tweens().Kill(timeTweener);
    // Checked only at the end: the level is played again while time eases back to full speed.
    TweenTimeScale(1.0f, REVIVE_SPEED_UP_DURATION, false);
    state = State::PLAYING;
    failEventOrdered = false;
    failEventTimer = 0.0f;
    collectedGemNumBuffer = 0;
}

// Starts from the current time scale, so a revive in the middle of the slow-down rises from
// wherever it had got to, say 0.55, without a jump. The tween runs on unscaled time; otherwise
// slowing the clock would stretch its own duration.
void GameManager::TweenTimeScale(float target, float duration, bool checkEveryUpdate) {
    engine::Time* clock = &GetWorld().GetTime();
    engine::TweenBuilder tween = GetWorld()
                                     .Tweens()
                                     .To([clock] { return clock->timeScale; },
                                         [clock](float scale) { clock->timeScale = scale; }, target, duration)
                                     .SetEase(engine::Ease::Linear)
                                     .SetUpdate(true)
                                     .SetTarget(this)
                                     .OnComplete([this] { OnTimeScaleUpdate(); });
    if (checkEveryUpdate) tween.OnUpdate([this] { OnTimeScaleUpdate(); });
    timeTweener = tween;
}

// Does nothing while the verdict stands, which leaves a finished slow-down at 0.1. In any other
// state it drops the tween and sets exactly full speed.
void GameManager::OnTimeScaleUpdate() {
    if (state == State::WON || state == State::FAILED) return;
    GetWorld().Tweens().Kill(timeTweener);
    GetWorld().GetTime().timeScale = 1.0f;
}

void GameManager::OnSkipLevel() { StartRoutine(SkipRoutine()); }

// Waits a frame, then withdraws any ordered fail before announcing the win, so a red block
// swallowed just before the skip cannot overturn it.
engine::Routine GameManager::SkipRoutine() {
    co_await engine::NextFrame{};
    failEventOrdered = false;
    failEventTimer = 0.0f;
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::Win(0, false, 0));
}

}  // namespace blockfall
