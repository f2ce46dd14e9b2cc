/*
 * Builds the developer overlays under one object as soon as it wakes, then registers the console
 * command that shows or hides the frame counter. Awake also gives the line and label managers
 * their parent, so both can be drawn with from then on.
 */
#include "src/devtools/DebugOverlays.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/devtools/DebugConsole.h"
#include "src/devtools/DebugLineManager.h"
#include "src/devtools/DynamicLogManager.h"
#include "src/devtools/FpsMeter.h"
#include "src/devtools/GrayscaleEffectManager.h"
#include "src/devtools/RecordingCursor.h"

namespace blockfall {

void DebugOverlays::Awake() {
    engine::World& world = GetWorld();
    engine::SceneObject& self = GetSceneObject();
    self.AddComponent<GrayscaleEffectManager>();
    world.CreateObject("RecordingCursor", &self).AddComponent<RecordingCursor>();
    world.CreateObject("DynamicLogManager", &self).AddComponent<KInternal::DynamicLogManager>();
    engine::SceneObject& debugParent = world.CreateObject("Debug", &self);
    KInternal::DebugLineManager::Init(debugParent);
    KInternal::DebugTextManager::Init(debugParent);

    fpsObject = &world.CreateObject("FpsMeter", &self);
    fpsObject->AddComponent<engine::Canvas>()->sortingOrder = KInternal::DynamicLogManager::SORTING_ORDER;
    engine::SceneObject& label = world.CreateObject("Text", fpsObject);
    label.AddComponent<engine::RectTransform>()->Set(engine::Vec2(1.0f), engine::Vec2(-16.0f, -16.0f),
                                                     engine::Vec2(120.0f, 48.0f));
    // Anchor and pivot are both the upper right corner, so the label spans -136 to -16 across and
    // -64 to -16 down from that corner.
    label.GetComponent<engine::RectTransform>()->pivot = engine::Vec2(1.0f);
    engine::Text* text = label.AddComponent<engine::Text>("");
    text->fontSize = FPS_FONT_SIZE;
    text->alignment = engine::TextAnchor::UPPER_RIGHT;
    text->color = engine::Color(1.0f, 1.0f, 0.2f, 1.0f);
    text->raycastTarget = false;
    // Added after the Text because FpsMeter::OnEnable looks the label up on its own object.
    label.AddComponent<FpsMeter>();
    fpsObject->SetActive(false);
}

void DebugOverlays::Start() {
    // The command holds a handle, so running it after the counter is destroyed does nothing.
    engine::Handle<engine::SceneObject> fps(fpsObject);
    DebugConsole::AddCommand(
        "fps", "Shows or hides the frames-per-second counter",
        [fps] {
            if (fps) fps->SetActive(!fps->IsActiveSelf());
        },
        "debug");
}

FpsMeter* DebugOverlays::GetFpsMeter() const {
    // `true` includes inactive objects; without it the meter could not be found while hidden.
    return fpsObject ? fpsObject->GetComponentInChildren<FpsMeter>(true) : nullptr;
}

}  // namespace blockfall
