#pragma once
// One level from its start to a win or a fail: counts what was swallowed, publishes progress,
// decides the verdict, slows time down on a fail and restores it on a revive.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class CubeController;
class HoleController;

class GameManager : public engine::Component {
public:
    enum class State { READY_TO_PLAY = 0, PLAYING = 1, PAUSED = 2, WON = 3, FAILED = 4 };

    static constexpr float FAIL_EVENT_DELAY = 0.2f;         // seconds of unscaled time
    static constexpr float GEM_PITCH_STEP = 0.015f;
    static constexpr float GEM_PITCH_TIMEOUT = 0.5f;        // seconds of game time
    static constexpr float GEM_SOUND_MIN_INTERVAL = 0.075f; // seconds of game time
    static constexpr float BLOCK_HAPTIC_MIN_INTERVAL = 0.15f;  // seconds of game time between two ticks
    static constexpr const char* BLOCK_SOUND = "block-pop";
    static constexpr float FAIL_TIME_SCALE = 0.1f;
    static constexpr float FAIL_SLOW_DOWN_DURATION = 0.75f; // seconds of unscaled time
    static constexpr float REVIVE_SPEED_UP_DURATION = 1.0f; // seconds of unscaled time

    static inline GameManager* instance = nullptr;

    ~GameManager() override;

    void SetLevelConditions(int totalFirstCubeNum, int totalGemNum, bool hasKey);
    void CubeDestroyed(CubeController& cube);
    State GetState() const { return state; }
    float GetProgress() const { return progress; }
    float CalculateProgress();
    float GetBlockSoundPitch() const { return blockSoundPitch; }
    // The back key went unhandled: the platform layer sends the app to the background and clears it.
    bool backgroundRequested = false;

    State state = State::READY_TO_PLAY;
    int totalFirstCubeNum = 0;
    int totalGemNum = 0;
    bool hasKey = false;
    int destroyedFirstCubeNum = 0;
    int collectedGemNum = 0;
    int collectedGemNumBuffer = 0;
    bool keyCollected = false;
    bool isBonusLevel = false;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnInit();
    void OnWin();
    void OnFailed();
    void OnRevive();
    void OnSkipLevel();
    void OnTimeScaleUpdate();
    void ReportBufferedGems();
    void TweenTimeScale(float target, float duration, bool checkEveryUpdate);
    void UpdateBlockSoundPitch();
    engine::Routine SkipRoutine();

    float progress = 0.0f;
    float bestProgress = 0.0f;
    engine::TweenHandle timeTweener;
    bool failEventOrdered = false;
    float failEventTimer = 0.0f;
    engine::Handle<HoleController> hole;
    float blockSoundPitch = 1.0f;
    float lastBlockHapticTime = -1000.0f;
    float lastPitchRaiseTime = -1000.0f;
};

}  // namespace blockfall
