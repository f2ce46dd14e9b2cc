#include "src/ui/framework/ToggleButton.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/ui/framework/AnimatedUiElement.h"

namespace blockfall {

void ToggleButton::Start() {
    // A screen may have set the stored state before this first frame; only an untouched switch starts on.
    if (initialized) {
        Initialize();
        return;
    }
    SetState(true);
}

void ToggleButton::Initialize() {
    // Parts are looked up again while missing, so a switch set while its screen is being built
    // finds the children added after that.
    engine::SceneObject& object = GetSceneObject();
    if (!onBase) onBase = object.Find("On");
    if (!offBase) offBase = object.Find("Off");
    if (!toggle) toggle = object.Find("Toggle");
    if (!text) text = object.Find("Text");
    if (initialized) return;
    initialized = true;
    button = GetComponent<engine::Button>();
    if (!button) {
        engine::Log::Error("ToggleButton has no Button", GetName());
        return;
    }
    const engine::Handle<ToggleButton> self(this);
    button->onClick.Add([self] {
        if (ToggleButton* toggleButton = self.Get()) toggleButton->Toggle();
    });
}

void ToggleButton::SetState(bool value) {
    Initialize();
    on = value;
    if (onBase) onBase->SetActive(on);
    if (offBase) offBase->SetActive(!on);
    if (engine::RectTransform* knob = toggle ? toggle->GetComponent<engine::RectTransform>() : nullptr) {
        const engine::Vec2 anchor = on ? engine::Vec2(1.0f, 0.5f) : engine::Vec2(0.0f, 0.5f);
        knob->anchorMin = knob->anchorMax = anchor;
        knob->anchoredPosition.x = on ? -KNOB_OFFSET : KNOB_OFFSET;
    }
    if (text) {
        if (engine::RectTransform* label = text->GetComponent<engine::RectTransform>()) {
            const engine::Vec2 anchor = on ? engine::Vec2(0.0f, 0.5f) : engine::Vec2(1.0f, 0.5f);
            label->anchorMin = label->anchorMax = anchor;
            label->anchoredPosition.x = on ? ON_TEXT_X : OFF_TEXT_X;
        }
        if (engine::Text* label = text->GetComponent<engine::Text>()) label->text = on ? "ON" : "OFF";
    }
}

void ToggleButton::Toggle() {
    SetState(!on);
    if (AnimatedUiElement* animated = GetComponent<AnimatedUiElement>()) animated->OnToggle();
}

}  // namespace blockfall
