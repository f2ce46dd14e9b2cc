#pragma once
// The road map's worlds (assets/config/RoadMapConfig.json): the colour themes that change every ten
// levels, the worlds of bonus, challenge and editor levels, and which shared materials take a
// world's colour. Decorations are named ("Tree", "Cactus", …) and built by WorldDecorations.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace blockfall {

struct RoadMapConfig {
    static constexpr const char* FILE_NAME = "RoadMapConfig.json";

    // A world as configured.
    struct WorldInfo {
        std::string name;
        engine::Color uiColor{1.0f};
        engine::Color backgroundColor{0.93f, 0.92f, 0.95f, 1.0f};  // the horizon, the ground and the map's ground
        engine::Color skyColor{0.53f, 0.75f, 0.95f, 1.0f};         // the top of the sky gradient
        std::string decoration;                                     // a WorldDecorations name; empty: none
    };
    // A shared material recoloured with every world: brightness × the world's background colour.
    struct BackgroundMaterialInfo {
        std::string material;  // the material's name ("Ground", "Wall")
        float brightness = 1.0f;
    };

    std::vector<WorldInfo> worlds;  // in road-map order
    WorldInfo bonusWorld;
    WorldInfo challengeWorld;
    WorldInfo editorWorld;
    std::vector<BackgroundMaterialInfo> backgroundMaterials;

    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<RoadMapConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or one meadow world (logged) when it cannot be read.
    static RoadMapConfig LoadShipped();
    // The built-in configuration: the meadow alone, its ground and walls recoloured.
    static RoadMapConfig Defaults();
};

}  // namespace blockfall
