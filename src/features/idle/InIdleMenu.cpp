/*
 * Sends the on-screen back button and the back key down one path that hides the island, and the
 * decorations button to IdleUiManager.
 */
#include "src/features/idle/InIdleMenu.h"

#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleUiManager.h"

namespace blockfall {

void InIdleMenu::OnBackButtonPressed() {
    if (Idle::instance) Idle::instance->Hide();
}

void InIdleMenu::OnDecorButtonPressed() {
    if (IdleUiManager::instance) IdleUiManager::instance->ShowBottomPanel();
}

bool InIdleMenu::HandleBackButton() {
    OnBackButtonPressed();
    return true;
}

}  // namespace blockfall
