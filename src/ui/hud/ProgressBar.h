#pragma once
// The level progress bar: the fill follows the level's progress, the marker shows the best
// progress reached on this level so far, and the two ends name this level and the next.
#include "engine/core/Object.h"
#include "engine/tween/TweenHandle.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class Image;
class SceneObject;
class Text;
class CanvasGroup;
}  // namespace engine

namespace blockfall {

class ProgressBar : public UiElement {
public:
    static constexpr float HIGHSCORE_MIN_Y = -35.0f;
    static constexpr float HIGHSCORE_MAX_Y = -17.0f;
    static constexpr float HIGHSCORE_CURVED_PROGRESS_RATIO = 0.134f;
    static constexpr float HIGHSCORE_CIRCLE_CENTER_PROGRESS_RATIO = 0.065f;
    static constexpr int HIGHSCORE_MARKER_MIN_PERCENT = 10;  // below this the marker stays hidden
    static constexpr float FILL_DURATION = 0.3f;            // seconds per progress change

    // The fill amount shown now (0 to 1).
    float GetFillAmount() const;
    // The best progress the marker was set up with, in percent.
    int GetHighscore() const { return highscore; }
    bool IsHighscoreMarkerShown() const;

protected:
    void Awake() override;

private:
    void Refresh();
    void OnProgressChanged(float progress);

    bool listenersInitialized = false;
    engine::Handle<engine::Image> fill;
    engine::Handle<engine::SceneObject> highscoreMarker;
    engine::Handle<engine::Text> highscorePercentage;
    engine::Handle<engine::CanvasGroup> highscoreGroup;
    int highscore = 0;
    engine::TweenHandle fillTweener;
    float fillTarget = 0.0f;  // where the fill is heading; a repeat of it keeps the running tween
};

}  // namespace blockfall
