#pragma once
// An on/off switch: a button whose children "On" and "Off" are its two backgrounds, "Toggle" its
// knob and "Text" its label. A click flips it with the toggle animation of its AnimatedUiElement.
#include "engine/scene/Component.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace blockfall {

class ToggleButton : public engine::Component {
public:
    static constexpr float KNOB_OFFSET = 20.0f;     // canvas units in from the knob's anchored side
    static constexpr float ON_TEXT_X = 32.0f;       // from the left edge
    static constexpr float OFF_TEXT_X = -37.5f;     // from the right edge

    // Shows the state; usable before the button starts (a stored preference set by its screen).
    void SetState(bool value);
    bool IsOn() const { return on; }
    // Flips the state and plays the toggle animation.
    void Toggle();
    bool IsInitialized() const { return initialized; }

    engine::Button* button = nullptr;
    engine::SceneObject* onBase = nullptr;
    engine::SceneObject* offBase = nullptr;
    engine::SceneObject* toggle = nullptr;
    engine::SceneObject* text = nullptr;

protected:
    void Start() override;

private:
    // Finds the parts and binds the click (once); leaves the state alone.
    void Initialize();

    bool initialized = false;
    bool on = true;
};

}  // namespace blockfall
