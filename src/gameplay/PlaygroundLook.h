#pragma once
// How the playground's ground and the hole's opening look (assets/config/PlaygroundLook.json): the
// pit's colours from the edge to the middle and with depth, the light lip inside the edge, the shadow around it,
// and the ground's faint tiles and vignette.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Ground;
class GroundOpening;
}  // namespace engine

namespace blockfall {

struct PlaygroundLook {
    static constexpr const char* FILE_NAME = "PlaygroundLook.json";

    engine::Color openingEdgeColor{0.36f, 0.37f, 0.50f, 1.0f};
    engine::Color openingCenterColor{0.03f, 0.03f, 0.07f, 1.0f};
    float openingGlowWidth = 0.8f;   // fraction of the radius
    float openingDepthShade = 0.35f;
    float rimWidth = 0.32f;          // world units
    engine::Color rimColor{0.05f, 0.05f, 0.12f, 0.45f};
    engine::Color lipColor{0.80f, 0.82f, 0.95f, 0.55f};
    float lipWidth = 0.1f;           // fraction of the radius
    float groundTileSize = 2.0f;     // world units; 0: plain ground
    float groundTileContrast = 0.025f;
    float groundVignette = 0.12f;

    void ApplyTo(engine::GroundOpening& opening) const;
    void ApplyTo(engine::Ground& ground) const;

    // Reads a file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<PlaygroundLook> Load(const std::filesystem::path& file, std::string& error);
    // The shipped file, or the defaults (logged) when it cannot be read.
    static PlaygroundLook LoadShipped();
};

}  // namespace blockfall
