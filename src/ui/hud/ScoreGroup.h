#pragma once
// The score display: the run score with a pop on every change, the high score before the first
// touch, and the verbal rewards ("Nice!", "Godlike!" ...) with their bonus-points popup.
#include <array>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenHandle.h"
#include "src/ui/framework/UiElement.h"
#include "src/ui/hud/VerbalRewardConfig.h"

namespace engine {
class CanvasGroup;
class SceneObject;
class Text;
}  // namespace engine

namespace blockfall {

class ScoreGroup : public UiElement {
public:
    static constexpr float VERBAL_REWARD_DELAY = 0.0f;     // seconds
    static constexpr float VERBAL_REWARD_DURATION = 1.0f;  // seconds of unscaled time
    static constexpr float VERBAL_REWARD_SCALE_TIER_1 = 1.0f;
    static constexpr float VERBAL_REWARD_SCALE_TIER_2 = 1.15f;
    static constexpr float VERBAL_REWARD_SCALE_TIER_3 = 1.3f;
    static constexpr engine::Vec3 ADD_SCORE_SCALE{1.3f, 1.3f, 1.0f};
    static constexpr float ADD_SCORE_POP_DURATION = 0.2f;       // seconds
    static constexpr float HIGHSCORE_FADE_DURATION = 0.3f;      // seconds
    static constexpr std::array<int, 3> VERBAL_REWARD_POINTS{25, 50, 100};  // tier 1, 2, 3

    // The rewards' texts and the moments that earn them; when left empty, Awake reads the shipped file.
    std::optional<VerbalRewardConfig> verbalRewardConfig;
    const VerbalRewardConfig& VerbalRewards();

    // Shows a verbal reward of tier 1 to 3 and grants its bonus points; other tiers are refused.
    void ShowVerbalReward(int tier);

    int GetScore() const { return score; }
    int GetHighscore() const { return highscore; }
    bool IsVerbalRewardActive() const { return verbalRewardActive; }
    // The text of the verbal reward shown last.
    const std::string& GetVerbalRewardText() const;
    int GetBestVerbalTierSeen() const { return bestVerbalTierSeen; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Reset();
    void OnStart();
    void OnScoreChanged(int newScore);
    void HideVerbalReward();
    float Now() const;

    bool listenersInitialized = false;
    engine::Handle<engine::Text> scoreText;
    engine::Vec3 initialScale{1.0f};
    engine::TweenHandle scaleTweener;
    engine::Color defaultVerbalRewardColor{1.0f};
    float initialVerbalRewardFontSize = 40.0f;
    engine::Handle<engine::Text> verbalReward;
    bool verbalRewardActive = false;
    float verbalRewardEndTime = 0.0f;
    int score = 0;
    int highscore = 0;
    int lastVerbalRewardTier = -1;
    int bestVerbalTierSeen = 0;
    std::array<int, 3> lastVerbalRewardTextIndex{-1, -1, -1};
    engine::Handle<engine::CanvasGroup> highscoreGroup;
    engine::Handle<engine::CanvasGroup> specialAddedScoreGroup;
    float initialSpecialAddedScoreFontSize = 40.0f;
    engine::Vec2 initialSpecialAddedScorePosition{0.0f};
    engine::TweenHandle specialScoreScaleTweener;
    bool scoreChanged = false;
};

}  // namespace blockfall
