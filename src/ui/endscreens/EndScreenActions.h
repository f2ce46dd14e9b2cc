#pragma once
// What the end screens do on their way out and when they hand out gems.
#include <string>

#include "engine/core/Math.h"
#include "src/services/analytics/Analytics.h"

namespace engine {
class SceneObject;
}

namespace blockfall::EndScreenActions {

// Starts the soft restart into the next level, unless one is already under way (a second tap on
// the way out would run the level change twice).
void RestartLevel();
// Grants gems: raises Events.Progression.AddGems and reports the earning with its source.
void GrantGems(int count, Analytics::GemSource source);
// Flies `count` gems from the object's place on screen to the gem counter.
void FlyGems(const engine::SceneObject& from, int count);
// Calls a named operation of the game's UI manager, when there is one.
void InvokeUi(const std::string& method, int parameter);
void InvokeUi(const std::string& method);

}  // namespace blockfall::EndScreenActions
