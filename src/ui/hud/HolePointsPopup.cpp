/*
 * Turns each PointsAtHole event into a rising, fading label taken from the labels vector. Show
 * picks a label, projects the hole into this node's local space and starts two tweens on it, one
 * for position and one for alpha. The label's active flag alone tells whether it is free: Show
 * sets it and the end of the fade clears it, which puts the label back in the pool.
 */
#include "src/ui/hud/HolePointsPopup.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"

namespace blockfall {

void HolePointsPopup::Awake() {
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::UI::PointsAtHole>(
            this, std::function<void(const Events::UI::PointsAtHole&)>([this](const auto& record) { Show(record); }));
}

void HolePointsPopup::OnDestroy() {
    if (EventManager* events = EventManager::instance) events->RemoveListeners(this);
}

void HolePointsPopup::Show(const Events::UI::PointsAtHole& record) {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera || record.points <= 0) return;
    // The oldest label goes when all are up: a heap falling in at once shows its latest points.
    engine::Text* label = nullptr;
    for (const auto& handle : labels)
        if (engine::Text* text = handle.Get(); text && !text->GetSceneObject().IsActiveSelf()) {
            label = text;
            break;
        }
    if (!label && !labels.empty()) {
        label = labels.front().Get();
        // Moving the reused label to the back makes further calls in the same burst take the other
        // labels in turn: with A, B and C all up, A is taken and the order becomes B, C, A.
        std::rotate(labels.begin(), labels.begin() + 1, labels.end());
    }
    if (!label) return;
    engine::SceneObject& object = label->GetSceneObject();
    auto* rect = object.GetComponent<engine::RectTransform>();
    const auto* area = GetComponent<engine::RectTransform>();
    if (!rect || !area) return;
    engine::TweenManager& tweens = GetWorld().Tweens();
    // Both tweens below carry this object as their target. A reused label may still have its old
    // pair, whose completion would hide the new text partway through.
    tweens.Kill(&object);
    // Labels hang from the middle of this full-screen node; its local units are the canvas's.
    const engine::Vec3 screen = camera->WorldToScreenPoint(record.position + engine::Vec3(0.0f, LIFT_ABOVE_HOLE, 0.0f));
    const engine::Vec2 start = area->ScreenToLocal({screen.x, screen.y});
    label->text = "+" + std::to_string(record.points);
    label->color.a = 1.0f;
    rect->anchoredPosition = start;
    object.SetActive(true);
    engine::Handle<engine::Text> handle(label);
    engine::Handle<engine::RectTransform> placed(rect);
    tweens
        .To([placed] { return placed ? placed->anchoredPosition : engine::Vec2(0.0f); },
            [placed](engine::Vec2 p) {
                if (placed) placed->anchoredPosition = p;
            },
            start + engine::Vec2(0.0f, RISE), DURATION)
        .SetEase(engine::Ease::OutQuad)
        .SetUpdate(true)
        .SetTarget(&object)
        .SetAlive([placed] { return placed.IsValid(); });
    // The fade starts slowly while the climb starts fast: 0.3 s in, the label has risen 67.5 of
    // its 90 units and its alpha is still 0.75.
    tweens
        .To([handle] { return handle ? handle->color.a : 0.0f; },
            [handle](float alpha) {
                if (handle) handle->color.a = alpha;
            },
            0.0f, DURATION)
        .SetEase(engine::Ease::InQuad)
        .SetUpdate(true)
        .SetTarget(&object)
        .SetAlive([handle] { return handle.IsValid(); })
        .OnComplete([handle] {
            if (handle) handle->GetSceneObject().SetActive(false);
        });
}

}  // namespace blockfall
