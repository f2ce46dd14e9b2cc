// The game scene's UI: the "UiManager" root with its canvas and every screen under it. Siblings
// draw in order, so the HUD lies under the menus, the end screens over both, the gem and key
// counters over the end screens' dim (the win screen keeps them up for the gems flown to them),
// the flying gems over the counters, and the dialogs, the wait overlay and the flash on top of
// everything.
#include "app/Scenes.h"
#include "src/ui/layouts/ChallengeLayouts.h"
#include "src/ui/layouts/ChestRoomLayout.h"
#include "src/ui/layouts/HudLayouts.h"
#include "src/ui/layouts/MenuLayouts.h"
#include "src/ui/layouts/RouletteLayout.h"
#include "src/ui/layouts/SkinsMenuLayout.h"
#include "src/services/crosspromo/TesselAdLayout.h"

namespace blockfall {

void BuildGameUi(engine::Scene& scene) {
    engine::SceneObject& canvas = BuildGameUiRoot(scene);
    BuildProgressBar(canvas);
    BuildScoreGroup(canvas);
    // Under the HUD's counters: the gems won in the room fly to a counter drawn over it.
    BuildChestRoomMenu(canvas);
    BuildBonusLevelGroup(canvas);
    BuildInGameMenu(canvas);
    BuildStartMenu(canvas);
    // Over the start screen it belongs to, under every menu that opens from it.
    BuildTesselAd(canvas);
    BuildRedBlockHint(canvas);
    BuildChallengeStartMenu(canvas);
    BuildChallengesMenu(canvas);
    BuildAdBar(canvas);
    BuildFailMenu(canvas);
    BuildWinMenu(canvas);
    BuildBonusWinMenu(canvas);
    BuildInventory(canvas);
    BuildSkinsMenu(canvas);
    BuildConfetti(canvas);
    BuildRouletteMenu(canvas);
    BuildInventoryEffects(canvas);
    BuildSettingsMenu(canvas);
    BuildRateOffer(canvas);
    BuildMessageBox(canvas);
    BuildWaitOverlay(canvas);
    BuildFlash(canvas);
}

}  // namespace blockfall
