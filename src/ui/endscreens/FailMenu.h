#pragma once
// The fail screen: "Level\nFailed" with the progress reached, the new high score, and for 10 s a
// second chance (a revive paid by a rewarded ad, at most twice a level). Its decline button and
// the back key restart the level.
#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class CanvasGroup;
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace blockfall {

class FailMenu : public UiElement {
public:
    static constexpr int MAX_REVIVE_USE_COUNT = 2;
    static constexpr float SECOND_CHANCE_TIMEOUT = 10.0f;      // seconds of real time
    static constexpr float SECOND_CHANCE_FADE_DURATION = 0.3f;  // seconds
    static constexpr float BANNER_SCALE_DURATION = 0.25f;      // seconds
    static constexpr const char* SECOND_CHANCE_ZONE = "second-chance";
    static constexpr const char* CHALLENGE_SECOND_CHANCE_ZONE = "challenge-second-chance";

    // Show data: an Events::Progression::Fail record (by value).
    void OnShow(const std::any& data) override;
    bool OnShowRequiresData() const override { return true; }
    // The back key acts as the decline button.
    bool HandleBackButton() override;

    // The second chance's ad button.
    void OnAdButtonPressed();
    // The decline button: a soft restart (back to the challenges menu after a challenge).
    void OnRestartPressed();

    int GetReviveUseCount() const { return reviveUseCount; }
    // Whether the second chance is offered (opaque and taking touches) now.
    bool IsSecondChanceOffered() const;

protected:
    void Awake() override;

private:
    void Show(int progressPercent, bool canRevive);
    void StopCountdown();
    engine::Routine SecondChanceTimeout();

    engine::Handle<engine::Text> text;
    engine::Handle<engine::CanvasGroup> secondChance;
    engine::Handle<engine::Image> circle;
    engine::TweenHandle circleTweener;
    engine::TweenHandle bannerTweener;
    engine::RoutineHandle timeoutRoutine;
    int reviveUseCount = 0;
    bool challengeActive = false;
    int challengeNumber = 0;
    engine::Handle<engine::SceneObject> banner;
    engine::Handle<engine::SceneObject> bannerText;
    bool listenersInitialized = false;
};

}  // namespace blockfall
