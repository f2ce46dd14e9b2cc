#pragma once
// The decorations panel: rests low with its tab showing, slides up to list one card per
// decoration of the open areas, and back down on its tab, a press beside it or the back key.
#include "engine/core/Object.h"
#include "engine/tween/TweenHandle.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class BottomPanel : public UiElement {
public:
    static constexpr float MOVE_Y = 338.0f;       // canvas units the panel rises
    static constexpr float MOVE_DURATION = 0.2f;  // seconds of real time
    static constexpr const char* CONTENT_PATH = "Panel/UnitPanels/Viewport/Content";

    const engine::Template* unitPanelTemplate = nullptr;
    float spacing = 16.0f;     // canvas units between cards
    float sideMargin = 24.0f;  // canvas units left and right of the cards

    void OnShow() override;
    void OnHide() override;
    bool HandleBackButton() override;

    void OnDecorButtonPressed();
    void OnBackgroundPress();
    // Slides the panel up (creating its cards the first time) or down.
    void SetUp(bool up);
    bool IsUp() const { return isUp; }
    bool IsInitialized() const { return initialized; }
    engine::SceneObject* GetContent() const;

private:
    void CreateUnitPanels();
    void MovePanel(float y);

    bool initialized = false;
    bool isUp = false;
    float downPositionY = 0.0f;
    bool downPositionRead = false;
    engine::TweenHandle moveTween;
};

}  // namespace blockfall
