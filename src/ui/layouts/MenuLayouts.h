#pragma once
// Builders of the game's menus and overlays: each makes its object tree under the game canvas,
// with the names the screens look their parts up by, and returns the screen's component.
// BuildGameUiRoot makes the "UiManager" root itself, with its "Canvas" child.
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace blockfall {

class AdBar;
class RedBlockHint;
class BonusLevelGroup;
class Flash;
class ConfettiBurst;
class InGameMenu;
class MessageBox;
class RateOffer;
class SettingsMenu;
class StartMenu;
class WaitOverlay;

// The root object "UiManager" (UiManager and CommonUi) and its "Canvas"; answers the canvas object.
engine::SceneObject& BuildGameUiRoot(engine::Scene& scene);
// "BonusLevelGroup": the "Bonus level" badge.
BonusLevelGroup& BuildBonusLevelGroup(engine::SceneObject& canvas);
// "InGameMenu": the restart and skip buttons over a level being played.
InGameMenu& BuildInGameMenu(engine::SceneObject& canvas);
// "StartMenu": settings, share and social buttons, the play hint, the bottom bar with its button
// templates, and the "StartOverlay".
StartMenu& BuildStartMenu(engine::SceneObject& canvas);
// "AdBar": the strip kept for the banner ad.
AdBar& BuildAdBar(engine::SceneObject& canvas);
// The one-time hint of the first level with red blocks ("RedBlockHint", its card hidden).
RedBlockHint& BuildRedBlockHint(engine::SceneObject& canvas);
// "SettingsMenu": the three switches, the close button and the hidden console button.
SettingsMenu& BuildSettingsMenu(engine::SceneObject& canvas);
// "RateOffer": the five-star rating dialog.
RateOffer& BuildRateOffer(engine::SceneObject& canvas);
// "MessageBox": a short notice with an OK button.
MessageBox& BuildMessageBox(engine::SceneObject& canvas);
// "WaitOverlay": the dim cover with a spinner while an ad is asked for.
WaitOverlay& BuildWaitOverlay(engine::SceneObject& canvas);
// "Confetti": the paper bursts of a win, over the end screens.
ConfettiBurst& BuildConfetti(engine::SceneObject& canvas);
// "Flash": the white flash of a win.
Flash& BuildFlash(engine::SceneObject& canvas);

}  // namespace blockfall
