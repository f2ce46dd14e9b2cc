/*
 * Fills a decoration's card from the idle area's unit data and switches its two buttons by stored
 * ownership. SetUp has to come first, because Refresh and the ad reward look the unit up by the
 * ids it keeps. The reward goes through the area controller, after which Refresh reads ownership
 * back instead of assuming it.
 */
#include "src/features/idle/UnitPanel.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/UnitModelView.h"
#include "src/services/ads/AdManager.h"

namespace blockfall {

// An unknown area or unit leaves the name text as it was but empties the picture, since SetModel
// gets null.
void UnitPanel::SetUp(const std::string& area, const std::string& unit) {
    areaId = area;
    unitId = unit;
    AreaController* controller = Idle::instance ? Idle::instance->GetArea(areaId) : nullptr;
    const AreaController::UnitController* data = controller ? controller->GetUnitById(unitId) : nullptr;
    if (data)
        if (engine::SceneObject* name = GetSceneObject().Find("Name"))
            if (auto* text = name->GetComponent<engine::Text>()) text->text = data->unitName;
    if (engine::SceneObject* item = GetSceneObject().Find("Item/Unit"))
        if (auto* view = item->GetComponent<UnitModelView>()) view->SetModel(data ? data->unitModel : nullptr);
    Refresh();
}

void UnitPanel::Refresh() {
    built = IdleManager::instance && IdleManager::instance->HasUnit(areaId, unitId);
    if (engine::SceneObject* owned = GetSceneObject().Find("OwnedButton")) owned->SetActive(built);
    if (engine::SceneObject* build = GetSceneObject().Find("BuildButton")) build->SetActive(!built);
}

void UnitPanel::SetToNextLevel() {
    if (built || !AdManager::instance) return;
    // The reward arrives in a later callback, when the card may be gone, so the lambda holds a
    // handle and checks it before use.
    engine::Handle<UnitPanel> self(this);
    AdManager::instance->ShowRewardedAd(
        AD_ZONE,
        [self] {
            UnitPanel* panel = self.Get();
            AreaController* area = panel && Idle::instance ? Idle::instance->GetArea(panel->areaId) : nullptr;
            if (!area) return;
            area->SetUnitActiveById(panel->unitId, AreaController::Payment::AD);
            panel->Refresh();
            if (IdleUiManager::instance) IdleUiManager::instance->HideBottomPanel();
        },
        [] {});
}

}  // namespace blockfall
