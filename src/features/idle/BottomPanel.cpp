/*
 * Raises and lowers the panel and fills it with cards on demand. The tab, a press on the
 * background and the back key all end in SetUp, which records the new state at once, switches the
 * background and has MovePanel slide the panel with a tween. CreateUnitPanels makes the cards at
 * the first rise after the panel was hidden, and OnHide destroys them. OnShow has to run before
 * SetUp, because it reads the low position from which both ends of the slide are computed.
 */
#include "src/features/idle/BottomPanel.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/UnitPanel.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {
namespace {

engine::RectTransform* RectOf(engine::SceneObject* object) {
    return object ? object->GetComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

engine::SceneObject* BottomPanel::GetContent() const {
    return GetSceneObject().Find(CONTENT_PATH);
}

void BottomPanel::OnShow() {
    engine::RectTransform* panel = RectOf(GetSceneObject().Find("Panel"));
    // The low position is read only once: at a later show the panel may still stand raised or
    // halfway, and that y would then become its resting place.
    if (panel && !downPositionRead) {
        downPositionY = panel->anchoredPosition.y;
        downPositionRead = true;
    }
    isUp = false;
    // The old slide is killed before y is written, or it would go on moving the panel away from
    // its low position.
    GetWorld().Tweens().Kill(moveTween);
    if (panel) panel->anchoredPosition.y = downPositionY;
    if (engine::SceneObject* background = GetSceneObject().Find("Background"))
        if (auto* group = background->GetComponent<engine::CanvasGroup>()) Ui::Hide(*group);
}

void BottomPanel::OnHide() {
    isUp = false;
    // The cards are made again at the next opening: the open areas may have changed.
    if (engine::SceneObject* content = GetContent())
        for (const auto& card : content->Children()) GetWorld().Destroy(card.get());
    initialized = false;
}

bool BottomPanel::HandleBackButton() {
    if (!isUp) return false;
    SetUp(false);
    return true;
}

void BottomPanel::OnDecorButtonPressed() {
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    SetUp(!isUp);
}

void BottomPanel::OnBackgroundPress() {
    SetUp(false);
}

void BottomPanel::SetUp(bool up) {
    if (up && !initialized) CreateUnitPanels();
    // isUp changes before the slide ends, so a second press on the tab during the slide turns the
    // panel round.
    isUp = up;
    if (engine::SceneObject* background = GetSceneObject().Find("Background"))
        if (auto* group = background->GetComponent<engine::CanvasGroup>()) {
            if (up)
                Ui::Show(*group, true, false);
            else
                Ui::Hide(*group, true, false);
        }
    MovePanel(up ? downPositionY + MOVE_Y : downPositionY);
}

void BottomPanel::MovePanel(float y) {
    engine::RectTransform* panel = RectOf(GetSceneObject().Find("Panel"));
    if (!panel) return;
    engine::World& world = GetWorld();
    // Two live slides would both write y. The new one starts from wherever the panel stands, so
    // turning round midway makes no jump.
    world.Tweens().Kill(moveTween);
    engine::Handle<engine::RectTransform> rect(panel);
    moveTween = world.Tweens()
                    .To([rect] { return rect ? rect->anchoredPosition.y : 0.0f; },
                        [rect](float value) {
                            if (rect) rect->anchoredPosition.y = value;
                        },
                        y, MOVE_DURATION)
                    .SetEase(engine::Ease::OutQuad)
                    .SetUpdate(true)
                    .SetTarget(panel)
                    .SetAlive([rect] { return rect.IsValid(); });
}

void BottomPanel::CreateUnitPanels() {
    // Set even when the check below returns early, so the cards are tried once per opening and not
    // at every rise.
    initialized = true;
    engine::SceneObject* content = GetContent();
    if (!content || !unitPanelTemplate || !Idle::instance) return;
    int count = 0;
    float cardWidth = 0.0f;
    for (AreaController* area : Idle::instance->GetOpenAreas())
        for (const std::string& unitId : area->GetBottomPanelUnitsIds()) {
            engine::SceneObject& card = GetWorld().Instantiate(*unitPanelTemplate, content);
            if (auto* rect = card.GetComponent<engine::RectTransform>()) cardWidth = rect->sizeDelta.x;
            if (auto* panel = card.GetComponent<UnitPanel>()) panel->SetUp(area->GetId(), unitId);
            ++count;
        }
    // Three cards 200 wide with the default spacing and margins give 3 * 200 + 2 * 16 + 2 * 24 =
    // 680. With no cards std::max keeps the gap count at 0 instead of -1, which leaves the
    // margins, 48. The last card's width stands for all of them.
    if (auto* rect = content->GetComponent<engine::RectTransform>())
        rect->sizeDelta.x = static_cast<float>(count) * cardWidth +
                            static_cast<float>(std::max(count - 1, 0)) * spacing + 2.0f * sideMargin;
}

}  // namespace blockfall
