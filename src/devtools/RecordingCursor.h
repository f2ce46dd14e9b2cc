#pragma once
// A visible touch cursor for screen recordings, shown and hidden with the action shortcut M
// ("Show cursor"): a disc that follows the pointer and shrinks while it is pressed.
//
// Its scene data, made on Awake when missing: "RecordingCursorCanvas" (a canvas above everything),
// its child "Elements" (a canvas group, faded in and out) and under that the disc "Cursor".
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class Canvas;
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace blockfall {

class RecordingCursor : public engine::Component {
public:
    static constexpr const char* SHORTCUT_DESCRIPTION = "Show cursor";
    static constexpr float FADE_SECONDS = 0.15f;   // real time
    static constexpr float PRESS_SECONDS = 0.15f;  // real time, each way
    static constexpr float PRESSED_SCALE = 0.8f;
    static constexpr float CURSOR_SIZE = 64.0f;  // canvas units
    static constexpr int SORTING_ORDER = 2000;   // above the scene transition overlay

    void Toggle();
    bool IsShowing() const { return showing; }
    float GetAlpha() const;
    engine::RectTransform* GetCursorTransform() const { return cursorTransform; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ScaleTo(float scale);

    engine::Canvas* canvas = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::RectTransform* cursorTransform = nullptr;
    bool showing = false;
    bool mouseDown = false;
    engine::TweenHandle fade, scaling;
};

}  // namespace blockfall
