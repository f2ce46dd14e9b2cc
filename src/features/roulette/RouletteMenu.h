#pragma once
// The roulette screen: the wheel of eight prizes with its pointer, the clock counting down to the
// next free spin, the free spin and the extra spin bought by an ad, and the back button. A spin
// turns the wheel for SPIN_SECONDS (in-out-quart) onto a drawn segment not yet won in the period,
// then pays its gems or unlocks and wears its skin. Shown and hidden by "ShowRouletteMenu" and
// "HideRouletteMenu".
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "src/features/skins/UnlockableSkin.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
class UiParticleSystem;
}  // namespace engine

namespace blockfall {

class RoulettePart;

class RouletteMenu : public UiElement {
public:
    static constexpr float SPIN_SECONDS = 5.0f;          // real time the wheel turns
    static constexpr float SPIN_END_SECONDS = 0.5f;      // after the prize, until the buttons return
    static constexpr float SEGMENT_DEGREES = 45.0f;
    static constexpr float TURNS_DEGREES = 1080.0f;      // a spin ends three turns below the segment's angle
    static constexpr float EFFECTS_DELAY_SECONDS = 1.0f;  // then the effects fade in and out
    static constexpr float EFFECTS_FADE_SECONDS = 1.5f;
    static constexpr float CLOCK_STEP_SECONDS = 1.0f;
    static constexpr float BLINK_SECONDS = 0.5f;
    static constexpr float READY_RESET_DELAY_SECONDS = 0.5f;  // after a spin, before a new period shows
    static constexpr int SKIN_EFFECT_PARTICLES = 50;
    static constexpr engine::Color CLOCK_BLINK_COLOR{1.0f, 0.0f, 0.0f, 1.0f};

    struct SkinPrize {
        std::string packId;
        UnlockableSkin skin;
    };

    // What the last spin paid.
    struct Prize {
        int segment = -1;
        bool skin = false;
        int gems = 0;
        std::string skinId;
    };

    static inline RouletteMenu* instance = nullptr;

    ~RouletteMenu() override;

    // Every skin of every pack in catalogue order, shuffled with `seed` by our own generator, and
    // the first `count` locked ones of that order.
    static std::vector<SkinPrize> GetRandomLockedSkins(int count, int seed);
    // The wheel's angle at rest for a period: between two segments, the same for the same period.
    static float RestAngle(int waitCycleCount);
    // Where a spin from `currentAngle` ends for `segment`: the segment under the pointer after 2 to 4 turns.
    static float TargetAngle(float currentAngle, int segment);

    void OnShow() override;
    void OnHide() override;
    bool HandleBackButton() override;
    void OnBackButtonPressed();
    void OnSpinButtonPressed();
    void OnExtraSpinButtonPressed();

    bool IsSpinning() const { return spinning; }
    float GetWheelAngle() const { return wheelAngle; }
    const std::optional<Prize>& GetLastPrize() const { return lastPrize; }
    const std::map<int, SkinPrize>& GetSelectedSkinPrizes() const { return selectedSkinPrizes; }

protected:
    void Awake() override;
    void Update() override;

private:
    void SetupElements();
    void SetupPrizes();
    void SetupButtons();
    void Spin();
    void FinishSpin();
    void GrantPrize(RoulettePart& part);
    void UpdateSpin(float delta);
    void UpdateClock(float delta);
    void UpdateReadyWatch(float delta);
    void UpdateHalo(float delta);
    void SetWheelAngle(float angle);
    void SetShown(const char* path, bool shown);
    void SetClockText(const std::string& text, engine::Color color);
    RoulettePart* Part(int index) const;

    bool spinning = false;
    float spinTime = 0.0f;
    float spinFrom = 0.0f;
    float spinTo = 0.0f;
    int spinIndex = -1;
    bool prizeGiven = false;
    float wheelAngle = 0.0f;
    int lastWaitCycleRotationSet = -1;
    bool prizesChosen = false;
    bool drawFailureReported = false;
    std::map<int, SkinPrize> selectedSkinPrizes;
    std::vector<SkinPrize> availableSkinPrizes;
    std::optional<Prize> lastPrize;

    float clockTimer = 0.0f;
    float blinkTimer = 0.0f;
    bool blinkRed = false;
    float handAngle = 0.0f;
    float handStepTime = 0.0f;
    bool wasReady = false;
    float readyResetTimer = -1.0f;  // counting down to a new period's set-up; < 0: none pending
    float haloTimer = 0.0f;
    float haloEmission = 0.0f;  // particles per second
};

}  // namespace blockfall
