#pragma once
// Names of the 32 scene-object layers. The engine names the first few; the game names its own
// at start-up. Names are process-wide, like the rest of a project's settings.
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    // Index of the first layer with this name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // Name of a layer; empty when unnamed or outside 0..31.
    static const std::string& LayerToName(int index);
    // Names a layer (an empty name clears it); an index outside 0..31 logs an error.
    static void SetName(int index, std::string name);
    // Back to the engine's default names only.
    static void ResetToDefaults();
};

}  // namespace engine
