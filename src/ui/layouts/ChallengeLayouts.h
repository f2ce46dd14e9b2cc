#pragma once
// Builders of the challenges feature's screens under the game canvas (see MenuLayouts.h).
namespace engine {
class SceneObject;
}

namespace blockfall {

class ChallengeStartMenu;
class ChallengesMenu;

// "ChallengeStartMenu": the challenge's title and rule over the level, and the home button.
ChallengeStartMenu& BuildChallengeStartMenu(engine::SceneObject& canvas);
// "ChallengesMenu": the list of challenges with the challenge box and the video box; also the
// challenges' descriptions ("Challenges") and the start menu button's marker
// ("ChallengesNotification").
ChallengesMenu& BuildChallengesMenu(engine::SceneObject& canvas);

}  // namespace blockfall
