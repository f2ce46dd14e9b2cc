/*
 * Builds or finds the cursor's canvas, then drives it from the pointer. Awake caches the pointers
 * that the other methods use; each may stay null when the scene's objects are incomplete, so they
 * are checked before use. Toggle fades the whole group, while Update moves the disc and turns the
 * start and end of a press into a scale tween.
 */
#include "src/devtools/RecordingCursor.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "src/devtools/DebugShortcuts.h"

namespace blockfall {

void RecordingCursor::Awake() {
    engine::World& world = GetWorld();
    engine::SceneObject& self = GetSceneObject();
    // Objects already in the scene are kept. Only a missing canvas triggers the build; a canvas
    // lacking its children is not filled in.
    engine::SceneObject* canvasObject = self.Find("RecordingCursorCanvas");
    if (!canvasObject) {
        canvasObject = &world.CreateObject("RecordingCursorCanvas", &self);
        canvasObject->AddComponent<engine::Canvas>()->sortingOrder = SORTING_ORDER;
        engine::SceneObject& elements = world.CreateObject("Elements", canvasObject);
        elements.AddComponent<engine::RectTransform>()->Stretch();
        elements.AddComponent<engine::CanvasGroup>();
        engine::SceneObject& cursor = world.CreateObject("Cursor", &elements);
        cursor.AddComponent<engine::RectTransform>()->Set(engine::Vec2(0.5f), engine::Vec2(0.0f),
                                                          engine::Vec2(CURSOR_SIZE));
        engine::Image* disc = cursor.AddComponent<engine::Image>();
        disc->sprite = engine::Sprite::Circle();
        disc->color = engine::Color(1.0f, 1.0f, 1.0f, 0.6f);
        disc->raycastTarget = false;
    }
    // Looked up the same way for found and newly built objects, so both cases end with the same
    // pointers.
    canvas = canvasObject->GetComponent<engine::Canvas>();
    engine::SceneObject* elements = canvasObject->Find("Elements");
    canvasGroup = elements ? elements->GetComponent<engine::CanvasGroup>() : nullptr;
    engine::SceneObject* cursor = elements ? elements->Find("Cursor") : nullptr;
    cursorTransform = cursor ? cursor->GetComponent<engine::RectTransform>() : nullptr;
    // Hidden, and never in the way of a press.
    if (canvasGroup) {
        canvasGroup->alpha = 0.0f;
        canvasGroup->blocksRaycasts = false;
        canvasGroup->interactable = false;
    }
}

void RecordingCursor::Start() {
    // The shortcut holds a handle rather than `this`, so a call after the component is gone does
    // nothing.
    engine::Handle<RecordingCursor> self(this);
    DebugShortcuts::Add(engine::Key::M, SHORTCUT_DESCRIPTION, [self] {
        if (self) self->Toggle();
    });
}

void RecordingCursor::OnDestroy() {
    DebugShortcuts::Remove(engine::Key::M);
}

float RecordingCursor::GetAlpha() const {
    return canvasGroup ? canvasGroup->alpha : 0.0f;
}

void RecordingCursor::Toggle() {
    showing = !showing;
    if (!canvasGroup) return;
    engine::TweenManager& tweens = GetWorld().Tweens();
    // Two fades would fight over the same alpha. The new one takes the current value through its
    // getter, so a toggle at 0.4 turns back from 0.4 without a jump.
    tweens.Kill(fade);
    engine::Handle<engine::CanvasGroup> group(canvasGroup);
    fade = tweens
               .To([group] { return group ? group->alpha : 0.0f; },
                   [group](float alpha) {
                       if (group) group->alpha = alpha;
                   },
                   showing ? 1.0f : 0.0f, FADE_SECONDS)
               .SetEase(engine::Ease::Linear)
               .SetUpdate(true)
               .SetAlive([group] { return group.IsValid(); });
}

void RecordingCursor::ScaleTo(float scale) {
    if (!cursorTransform) return;
    engine::TweenManager& tweens = GetWorld().Tweens();
    // A release during the shrink replaces it and grows the disc back from the size it had
    // reached.
    tweens.Kill(scaling);
    engine::Handle<engine::RectTransform> cursor(cursorTransform);
    scaling = tweens
                  .To([cursor] { return cursor ? cursor->GetTransform().GetLocalScale().x : 1.0f; },
                      [cursor](float value) {
                          if (cursor) cursor->GetTransform().SetLocalScale(engine::Vec3(value, value, 1.0f));
                      },
                      scale, PRESS_SECONDS)
                  .SetUpdate(true)
                  .SetAlive([cursor] { return cursor.IsValid(); });
}

void RecordingCursor::Update() {
    // Keeps following the pointer during the fade out, when `showing` is already false but the
    // disc can still be seen.
    if (!cursorTransform || (!showing && GetAlpha() <= 0.0f)) return;
    const engine::Input& input = GetWorld().GetInput();
    const engine::Vec2 screen = GetWorld().GetExtension<engine::UiSystem>().GetScreenSize();
    const float scaleFactor = canvas ? canvas->ComputeScaleFactor(screen) : 1.0f;
    // The factor is a divisor, so it must be positive. On a 1080 × 1920 screen with factor 1.5, a
    // pointer at (810, 960) lands at ((810 - 540) / 1.5, 0) = (180, 0).
    if (screen.x > 0.0f && screen.y > 0.0f && scaleFactor > 0.0f) {
        // Screen pixels to canvas units around the centre, where the cursor's anchors are.
        cursorTransform->anchoredPosition = (input.GetPointerPosition() - screen * 0.5f) / scaleFactor;
    }
    // `mouseDown` lets each press start one shrink and one growth instead of a new tween every
    // frame. The end is read from the pointer no longer being held, so it needs no release event.
    if (input.GetPointerDown() && !mouseDown) {
        mouseDown = true;
        ScaleTo(PRESSED_SCALE);
    } else if (!input.GetPointer() && mouseDown) {
        mouseDown = false;
        ScaleTo(1.0f);
    }
}

}  // namespace blockfall
