#pragma once
// The one-time hint of the first level with red blocks: "Avoid the red blocks!" beside one of the
// level's red blocks, turning, once the start menu is up and before the first touch. The first
// touch of the level takes it away, and from then on it is never shown again (the settings store
// keeps that). A level left before its first touch shows it again at the next red level.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

// On an always-active node under the canvas; its child "Card" holds the text and "Block/Tilt/Turn/Model".
class RedBlockHint : public engine::Component {
public:
    static constexpr const char* SEEN_KEY = "RedBlockHintSeen";  // settings store: 1 once dismissed
    static constexpr float FADE_SECONDS = 0.2f;                 // real time, in and out

    bool IsShown() const { return shown; }
    static bool WasSeen();

protected:
    void Awake() override;
    void Update() override;

private:
    void OnLevelInit();
    void OnLevelStart();
    void HideNow();
    bool LevelHasRedBlock(engine::SceneObject*& block) const;
    engine::Routine WaitAndShow();

    bool listenersInitialized = false;
    bool shown = false;
    float turn = 0.0f;  // degrees of the shown block about its vertical axis
};

}  // namespace blockfall
