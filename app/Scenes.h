#pragma once
// Assembly of the two scenes: which objects they hold, with which names, components and values.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "src/core/AppConfig.h"

namespace blockfall {

// Fills the start-up scene: the framework managers and the transition overlay; all survive scene loads.
void BuildStartupScene(engine::Scene& scene, const AppConfig& config);
// Fills the game scene: the level, the camera and the screens.
void BuildGameScene(engine::Scene& scene);
// The game scene's UI manager, canvas and screens.
void BuildGameUi(engine::Scene& scene);
// The level's object pool on the start-up managers: it fills during loading and survives scene loads.
void AddLevelPool(engine::SceneObject& managers);
// Registers both scenes with the world under their names.
void RegisterScenes(engine::World& world, const AppConfig& config);

// Paths of objects that code looks up by name, per scene; a test checks each exists after assembly.
std::vector<std::string> StartupSceneLookups();
std::vector<std::string> GameSceneLookups();

}  // namespace blockfall
