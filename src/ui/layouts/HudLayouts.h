#pragma once
// Builders of the in-level HUD, the inventory effects and the level end screens: each makes its
// object tree under the game canvas, with the names the screens look their parts up by, and
// returns the screen's component.
namespace engine {
class SceneObject;
}

namespace blockfall {

class BonusWinMenu;
class FailMenu;
class GemGroup;
class InventoryEffectsManager;
class KeyGroup;
class ProgressBar;
class ScoreGroup;
class WinMenu;

// "ProgressBar": fill, level numbers and best-progress marker, at the top.
ProgressBar& BuildProgressBar(engine::SceneObject& canvas);
// "ScoreGroup": score, high score and verbal rewards, under the progress bar.
ScoreGroup& BuildScoreGroup(engine::SceneObject& canvas);
// "Inventory": a plain container holding the "Gems" counter and the "Keys" counter; answers the gem counter.
GemGroup& BuildInventory(engine::SceneObject& canvas);
// "FailMenu": the fail screen with its second chance.
FailMenu& BuildFailMenu(engine::SceneObject& canvas);
// "WinMenu": the win screen with its reward button and offers.
WinMenu& BuildWinMenu(engine::SceneObject& canvas);
// "BonusWinMenu": the bonus-level win screen.
BonusWinMenu& BuildBonusWinMenu(engine::SceneObject& canvas);
// "InventoryEffects": flying gems and keys, drawn over the end screens.
InventoryEffectsManager& BuildInventoryEffects(engine::SceneObject& canvas);

}  // namespace blockfall
