/*
 * Presents one unit for sale and passes the purchase on. unitId must be set before Fill, which
 * looks the unit up and writes its texts, picture and button state. Buying, closing, the
 * background and the back key all ask IdleUiManager to hide the box, and OnHide then clears the
 * picture. The button's interactable flag is the box's only record of whether the balance
 * suffices: Fill sets it and OnBuyButtonPressed checks it.
 */
#include "src/features/idle/BuyMessageBox.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/UnitModelView.h"
#include "src/progression/GemManager.h"

namespace blockfall {
namespace {

void SetText(engine::SceneObject& root, const char* path, const std::string& value) {
    if (engine::SceneObject* object = root.Find(path))
        if (auto* text = object->GetComponent<engine::Text>()) text->text = value;
}

UnitModelView* ModelView(engine::SceneObject& root) {
    engine::SceneObject* unit = root.Find("Box/Item/Unit");
    return unit ? unit->GetComponent<UnitModelView>() : nullptr;
}

}  // namespace

void BuyMessageBox::Fill() {
    engine::SceneObject& root = GetSceneObject();
    AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr;
    const AreaController::UnitController* unit = area ? area->GetUnitById(unitId) : nullptr;
    // For an unknown unit nothing is touched, so whatever the last Fill wrote stays in the box.
    if (!unit) return;
    SetText(root, "Box/TopBar/Title", unit->unitName);
    SetText(root, "Box/BuyButton/Base/Text", std::to_string(unit->price));
    // Appended, not concatenated: gcc 12 warns falsely about "+" + std::string.
    std::string prize = "+";
    prize.append(std::to_string(unit->prize)).append(" gems every 4 hours");
    SetText(root, "Box/Prize", prize);
    // A balance equal to the price is enough, and without a GemManager the unit can't be bought. A
    // later change of the balance shows only after another Fill.
    const bool affordable = GemManager::instance && GemManager::instance->GetGemCount() >= unit->price;
    if (engine::SceneObject* buy = root.Find("Box/BuyButton")) {
        if (auto* button = buy->GetComponent<engine::Button>()) button->interactable = affordable;
        if (auto* group = buy->GetComponent<engine::CanvasGroup>()) group->alpha = affordable ? 1.0f : 0.5f;
    }
    if (UnitModelView* view = ModelView(root)) view->SetModel(unit->unitModel);
}

bool BuyMessageBox::IsBuyButtonInteractable() const {
    const engine::SceneObject* buy = GetSceneObject().Find("Box/BuyButton");
    const auto* button = buy ? buy->GetComponent<engine::Button>() : nullptr;
    return button && button->interactable;
}

void BuyMessageBox::OnHide() {
    if (UnitModelView* view = ModelView(GetSceneObject())) view->Clear();
}

// Returns true in every case, so the key counts as handled even when there is no IdleUiManager to
// hide the box.
bool BuyMessageBox::HandleBackButton() {
    OnCloseClicked();
    return true;
}

void BuyMessageBox::OnBuyButtonPressed() {
    if (!IsBuyButtonInteractable()) return;
    // The box doesn't change the gem balance itself; it only hands the unit's id to the area. It
    // is then hidden even if no area holds the unit.
    if (AreaController* area = Idle::instance ? Idle::instance->GetAreaOfUnit(unitId) : nullptr)
        area->SetUnitActiveById(unitId);
    if (IdleUiManager::instance) IdleUiManager::instance->HideBuyMessageBox();
}

void BuyMessageBox::OnBackgroundPressed() {
    OnCloseClicked();
}

void BuyMessageBox::OnCloseClicked() {
    if (IdleUiManager::instance) IdleUiManager::instance->HideBuyMessageBox();
}

}  // namespace blockfall
