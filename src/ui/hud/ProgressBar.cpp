/*
 * Fills the level bar as progress events arrive and marks the best earlier percentage on it.
 * Refresh puts everything back for a new level: empty fill, level numbers and marker.
 * OnProgressChanged then tweens the fill towards each new value. The two share fillTarget and
 * fillTweener, which must change together, as they decide whether an event needs a new tween.
 */
#include "src/ui/hud/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/core/EventManager.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/ui/hud/UiLookup.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {
namespace {

// Height of the marker above the bar: level over the straight part, sinking along the bar's
// rounded ends so it stays on the rim.
float MarkerHeight(float ratio) {
    // Distance to the nearer end, so both ends share one curve: ratios 0.05 and 0.95 give the same
    // height.
    const float fromEnd = std::min(ratio, 1.0f - ratio);
    const float curved = ProgressBar::HIGHSCORE_CURVED_PROGRESS_RATIO;
    const float centre = ProgressBar::HIGHSCORE_CIRCLE_CENTER_PROGRESS_RATIO;
    if (fromEnd >= curved) return ProgressBar::HIGHSCORE_MAX_Y;
    // Runs from 0 where the curve starts to 1 at the circle's centre, and the next line turns it
    // into a quarter circle: 0.6 gives a rise of 0.8, or 80% of the way from the lowest to the
    // highest y. The clamp holds the marker at the lowest y beyond the centre and keeps the square
    // root's argument from going negative.
    const float along = std::clamp((curved - fromEnd) / (curved - centre), 0.0f, 1.0f);
    const float rise = std::sqrt(1.0f - along * along);
    return ProgressBar::HIGHSCORE_MIN_Y + (ProgressBar::HIGHSCORE_MAX_Y - ProgressBar::HIGHSCORE_MIN_Y) * rise;
}

}  // namespace

void ProgressBar::Awake() {
    const engine::SceneObject& root = GetSceneObject();
    fill = UiLookup::Find<engine::Image>(root, "Fill");
    highscoreMarker = UiLookup::FindObject(root, "HighscoreMarker");
    if (engine::SceneObject* marker = highscoreMarker.Get()) {
        highscoreGroup = marker->GetComponent<engine::CanvasGroup>();
        highscorePercentage = UiLookup::Find<engine::Text>(*marker, "Rectangle");
    }
    if (!listenersInitialized && EventManager::instance) {
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Core::Init>(this, std::function<void()>([this] { Refresh(); }));
        EventManager::instance->AddListener<Events::Progression::LevelProgressChanged>(
            this, [this](const Events::Progression::LevelProgressChanged& changed) { OnProgressChanged(changed.progress); });
    }
    Refresh();
}

float ProgressBar::GetFillAmount() const { return fill.IsValid() ? fill->fillAmount : 0.0f; }

// A marker without a CanvasGroup is judged by its active flag alone.
bool ProgressBar::IsHighscoreMarkerShown() const {
    const engine::SceneObject* marker = highscoreMarker.Get();
    return marker && marker->IsActiveSelf() && (!highscoreGroup.IsValid() || highscoreGroup->alpha > 0.0f);
}

void ProgressBar::Refresh() {
    // A tween left over from the previous level would keep writing its values over the zero set
    // below.
    GetWorld().Tweens().Kill(fillTweener);
    fillTarget = 0.0f;
    if (engine::Image* image = fill.Get()) image->fillAmount = 0.0f;
    const engine::SceneObject& root = GetSceneObject();
    engine::SceneObject* marker = highscoreMarker.Get();
    if (ChallengeSource::IsChallengeActive()) {
        const int number = ChallengeSource::instance->GetActiveChallengeIndex() + 1;
        UiLookup::SetText(root, "CurrentLevel", std::to_string(number));
        UiLookup::SetText(root, "NextLevel", std::to_string(LevelManager::NextLevelNumber(number)));
        // Challenges show no marker, so the highscore is zeroed and the rest of the setup is
        // skipped.
        highscore = 0;
        if (marker) marker->SetActive(false);
        return;
    }
    const LevelManager* levels = LevelManager::instance;
    const int level = levels ? levels->GetCommonLevelNumber() : 1;
    highscore = levels ? levels->GetCurrentLevelMaxProgressPercent() : 0;
    UiLookup::SetText(root, "CurrentLevel", std::to_string(level));
    UiLookup::SetText(root, "NextLevel", std::to_string(LevelManager::NextLevelNumber(level)));
    if (!marker) return;
    const bool shown = highscore >= HIGHSCORE_MARKER_MIN_PERCENT;
    marker->SetActive(shown);
    if (engine::CanvasGroup* group = highscoreGroup.Get()) group->alpha = shown ? 1.0f : 0.0f;
    if (!shown) return;
    if (engine::Text* label = highscorePercentage.Get()) label->text = std::to_string(highscore) + "%";
    if (engine::RectTransform* rect = marker->GetComponent<engine::RectTransform>()) {
        float width = 0.0f;
        if (engine::Image* image = fill.Get())
            if (auto* fillRect = image->GetComponent<engine::RectTransform>())
                width = fillRect->GetSize().x > 0.0f ? fillRect->GetSize().x : fillRect->sizeDelta.x;
        const float ratio = static_cast<float>(highscore) / 100.0f;
        // The x is measured from the bar's middle: 75% on a bar 400 wide gives 300 - 200 = 100,
        // and 50% gives 0.
        rect->anchoredPosition = engine::Vec2(ratio * width - width / 2.0f, MarkerHeight(ratio));
    }
}

void ProgressBar::OnProgressChanged(float progress) {
    engine::Image* image = fill.Get();
    if (!image) return;
    // The progress is raised every frame of play; only a change starts the fill's tween over, so the
    // fill arrives within FILL_DURATION rather than easing towards the same value afresh each frame.
    const float target = std::clamp(progress, 0.0f, 1.0f);
    // An equal target is skipped only if the fill is already there or a tween is still taking it
    // there. With target 0.4, the fill at 0.25 and no active tween, a new one starts, so the bar
    // cannot stay stuck short. Exact comparison works because fillTarget stores this same clamped
    // value.
    if (target == fillTarget && (image->fillAmount == target || GetWorld().Tweens().IsActive(fillTweener))) return;
    fillTarget = target;
    GetWorld().Tweens().Kill(fillTweener);
    fillTweener = UiTweens::FillTo(*image, target, FILL_DURATION, engine::Ease::OutQuad);
}

}  // namespace blockfall
