#pragma once
// The screen before a level: the settings, share and social buttons, and a bottom bar of feature
// buttons (skins, challenges, roulette ...) that slides in from below once the player is past the
// first levels. Locked buttons say from which level they open; badges count what is new.
#include <any>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class RectTransform;
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class StartMenu : public UiElement {
public:
    enum class BottomButton { RATE = 0, CHALLENGE = 1, SKINS = 2, IDLE = 3, ROULETTE = 4, REWARD = 5 };

    // One configured button of the bottom bar; locked while the common level is below lockLevel.
    struct BottomButtonData {
        BottomButton type = BottomButton::RATE;
        int lockLevel = 0;
    };

    // The object template of each bottom-button type (null: that type cannot be placed).
    struct Config {
        const engine::Template* rateButtonTemplate = nullptr;
        const engine::Template* challengesButtonTemplate = nullptr;
        const engine::Template* skinsButtonTemplate = nullptr;
        const engine::Template* idleButtonTemplate = nullptr;
        const engine::Template* rouletteButtonTemplate = nullptr;
        const engine::Template* rewardButtonTemplate = nullptr;

        const engine::Template* TemplateFor(BottomButton type) const;
    };

    static constexpr float BAR_HIDE_OFFSET = 50.0f;       // canvas units below the bar's own height
    static constexpr float BAR_SLIDE_DURATION = 0.2f;     // seconds of real time, in and out
    static constexpr float RATE_DELAY = 0.1f;             // seconds of game time before the rating page

    Config config;

    // Show data: the delay (float seconds) before the bottom bar slides in.
    void OnShow(const std::any& data) override;
    void OnShow() override;
    void OnHide() override;
    bool OnShowRequiresData() const override { return true; }

    // Buttons of the screen.
    void OnSettingsPressed();
    void OnSkinsPressed();
    void OnChallengesPressed();
    void OnRoulettePressed();
    void OnIdlePressed();
    void OnSharePressed();
    void OnSocialPressed();
    void OnRatePressed();

    // The bar's anchored y when shown and when hidden (canvas units; valid once measured).
    float GetBarShownY() const { return buttonsBarInitialY; }
    float GetBarHiddenY() const { return buttonsBarInitialY - buttonsBarHeight - BAR_HIDE_OFFSET; }
    float GetBarY() const;
    // The bottom buttons placed so far, in bar order (empty until the first show).
    const std::vector<engine::Handle<engine::SceneObject>>& GetBottomButtons() const { return bottomButtons; }
    const std::vector<BottomButtonData>& GetBottomButtonData() const { return bottomButtonData; }
    bool IsRateInProgress() const { return rateInProgress; }
    // A tap on a locked bottom button: it shakes and the message says from which level it opens.
    void OnLockedButtonTapped(size_t index);
    // The text of the locked message while it is up (empty otherwise).
    std::string GetLockedMessage() const;

private:
    void Show(float delay);
    void CreateButtonsBar();
    void MeasureButtonsBar();
    void RefreshButton(engine::SceneObject& button, const BottomButtonData& data, int commonLevel);
    int BadgeCount(BottomButton type) const;
    void BindClick(engine::SceneObject& button, BottomButton type);
    // The bar slides in at this show: the player is past the first levels and it has buttons.
    bool BarComesIn() const;
    void SetBarY(float y);
    void SlideBar(float targetY, bool in);
    engine::Routine BarEntrance(float delay);
    engine::Routine Rate();
    engine::Routine ShowLockedMessage(engine::Handle<engine::SceneObject> button, int lockLevel);
    void Shake(engine::SceneObject& button);
    engine::RectTransform* ButtonsBar() const;

    bool rateInProgress = false;
    float buttonsBarInitialY = -1.0f;
    float buttonsBarHeight = -1.0f;
    bool buttonsBarCreated = false;
    std::vector<engine::Handle<engine::SceneObject>> bottomButtons;
    std::vector<BottomButtonData> bottomButtonData;
    engine::TweenHandle barTweener;
    engine::RoutineHandle lockedMessageRoutine;
};

}  // namespace blockfall
