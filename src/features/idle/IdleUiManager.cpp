/*
 * Drives the island's UI from two events: Idle::Init puts up the menu, the panel and both marker
 * overlays, and Idle::Closed takes them down again. The buy box and the island menu trade places,
 * so opening one hides the other. Other island code reaches the overlays through the methods here,
 * which do nothing when the element is absent.
 */
#include "src/features/idle/IdleUiManager.h"

#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/BottomPanel.h"
#include "src/features/idle/BuyMessageBox.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleOverlays.h"
#include "src/features/idle/InIdleMenu.h"

namespace blockfall {

IdleUiManager::~IdleUiManager() {
    Singleton::ClearInstance(this);
}

void IdleUiManager::Awake() {
    Singleton::SetInstance(this);
    if (MessageManager* queries = MessageManager::instance) {
        engine::Handle<IdleUiManager> self(this);
        queries->Listen("IdleHandleBackButtonPress", [self] {
            // False leaves the key to others when the manager is gone or the island is not on
            // screen.
            if (!self || !Idle::instance || !Idle::instance->IsVisible()) return false;
            self->HandleBackButtonPress();
            return true;  // the island keeps the back key from the level behind it
        });
    }
}

void IdleUiManager::Init() {
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Idle::Init>(this, [this] { OnIdleInit(); });
        events->AddListener<Events::Idle::Closed>(this, [this] { OnIdleClosed(); });
    }
}

void IdleUiManager::OnIdleInit() {
    // OnInit is called only while there is no canvas, and ahead of the Show calls below.
    if (!canvas) OnInit();
    Show<InIdleMenu>();
    Show<BottomPanel>();
    Show<PrizeIndicatorsOverlay>();
    Show<BuildIndicatorsOverlay>();
    if (!Idle::instance) return;
    // Prize markers are rebuilt from the open areas at each opening, because OnIdleClosed clears
    // the overlays.
    for (AreaController* area : Idle::instance->GetOpenAreas())
        for (const std::string& unitId : area->GetUnitsWithPrizeIds()) AddPrizeIndicatorToOverlay(unitId);
}

void IdleUiManager::OnIdleClosed() {
    // Hidden directly, since HideBuyMessageBox would bring the island menu back up.
    Hide<BuyMessageBox>();
    Hide<InIdleMenu>();
    Hide<BottomPanel>();
    if (auto* prizes = Get<PrizeIndicatorsOverlay>()) prizes->Clear();
    if (auto* builds = Get<BuildIndicatorsOverlay>()) builds->Clear();
    Hide<PrizeIndicatorsOverlay>();
    Hide<BuildIndicatorsOverlay>();
}

void IdleUiManager::ShowBuyMessageBox(const std::string& unitId) {
    BuyMessageBox* box = Get<BuyMessageBox>();
    // Checked before the menu is hidden, so a missing box does not leave the island without its
    // menu.
    if (!box) return;
    Hide<InIdleMenu>();
    // The unit is set before Show and Fill, so the box already has it when it goes up.
    box->unitId = unitId;
    Show(static_cast<UiElement*>(box), true);
    box->Fill();
}

void IdleUiManager::HideBuyMessageBox() {
    // Without the box up there is nothing to swap back, and the menu is left as it is.
    if (!IsAnyMenuPresent()) return;
    Hide<BuyMessageBox>(true);
    Show<InIdleMenu>();
}

void IdleUiManager::ShowBottomPanel() {
    if (BottomPanel* panel = Get<BottomPanel>()) panel->SetUp(true);
}

void IdleUiManager::HideBottomPanel() {
    if (BottomPanel* panel = Get<BottomPanel>()) panel->SetUp(false);
}

void IdleUiManager::AddPrizeIndicatorToOverlay(const std::string& unitId) {
    if (auto* overlay = Get<PrizeIndicatorsOverlay>()) overlay->Add(unitId);
}

void IdleUiManager::AddBuildIndicatorToOverlay(const std::string& unitId) {
    if (auto* overlay = Get<BuildIndicatorsOverlay>()) overlay->Add(unitId);
}

void IdleUiManager::StopBuildIndicator(const std::string& unitId) {
    if (auto* overlay = Get<BuildIndicatorsOverlay>()) overlay->Stop(unitId);
}

bool IdleUiManager::IsAnyMenuPresent() const {
    return IsOnStack(Get<BuyMessageBox>());
}

}  // namespace blockfall
